#pragma once

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <future>
#include <memory>

#include "merge/stop_request.h"

// How a worker thread reaches the window: calls queued to an object on the window's thread, run
// there in the order posted. A call posted to an object that is gone is dropped.

template <typename Call>
void PostTo(QObject& context, Call call) {
  QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
}

// Runs `question` on the window's thread and waits for its answer; `unanswered` once `stop` is
// asked, so that a window that goes away with the question open never leaves the worker waiting.
template <typename Answer, typename Question>
Answer AskOnWindowThread(QObject& context, const StopRequest& stop, Question question,
                         Answer unanswered) {
  auto answer = std::make_shared<std::promise<Answer>>();
  std::future<Answer> reply = answer->get_future();
  PostTo(context, [question = std::move(question), answer] { answer->set_value(question()); });
  while (reply.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (stop.Requested()) return unanswered;
  }
  return reply.get();
}

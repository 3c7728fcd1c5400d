#pragma once

#include <QListWidget>
#include <vector>

#include "window_model/recordings_page.h"

// What the merge writes of the channels, and why not where it leaves one out: one row per
// channel name, sorted as a list box sorts (without regard to case), the merged ones marked so,
// the others with their reason in words, so that it is read without the mouse.
class ChannelList : public QListWidget {
  Q_OBJECT

 public:
  explicit ChannelList(QWidget* parent);

  // The channels as the window model words them.
  void Show(const std::vector<ChannelRow>& rows);

 private:
  std::vector<std::string> shown_;
};

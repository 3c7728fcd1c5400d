/*
 * Replaces std::cout's buffer with a 64 KiB one that goes to standard output through
 * platform::WriteStandardOutput, keeping the first write error. Finish flushes what is left and
 * turns that error into a message and an exit code. The destructor writes too, then gives
 * std::cout its old buffer back.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/exit_codes.h"
#include "platform/standard_streams.h"

CheckedStandardOutput::CheckedStandardOutput(bool was_closed)
    : buffer_(64 * 1024), previous_(std::cout.rdbuf(this)), was_closed_(was_closed) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedStandardOutput::~CheckedStandardOutput() {
  WritePending();
  std::cout.rdbuf(previous_);
}

CheckedStandardOutput::int_type CheckedStandardOutput::overflow(int_type c) {
  if (!WritePending()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // Any value but eof reports success, even when c itself was eof.
  return traits_type::not_eof(c);
}

int CheckedStandardOutput::sync() {
  return WritePending() ? 0 : -1;
}

bool CheckedStandardOutput::WritePending() {
  // After the first error no further write is tried, and error_ keeps that first cause.
  if (error_ == 0) error_ = platform::WriteStandardOutput(pbase(), pptr() - pbase());
  // What could not be written is dropped: trying again would only fail again.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

int CheckedStandardOutput::Finish(int exit_code) {
  std::cout.flush();
  WritePending();
  if (error_ == 0) return exit_code;
  std::cerr << "kormerge-cli: cannot write to standard output: "
            << (was_closed_ ? "it is closed" : std::strerror(error_)) << "\n";
  // Success becomes failure, and an exit code that already tells a failure is kept.
  return exit_code == kExitDone ? kExitFailed : exit_code;
}

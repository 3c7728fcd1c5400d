#pragma once

#include <streambuf>
#include <vector>

// Standard output for std::cout that remembers why a write failed (a full disk, a closed or
// broken descriptor), so that the failure can be reported with its reason at the end.
class CheckedStandardOutput : public std::streambuf {
 public:
  // Takes over std::cout until destroyed.
  explicit CheckedStandardOutput(bool was_closed);
  ~CheckedStandardOutput() override;
  CheckedStandardOutput(const CheckedStandardOutput&) = delete;
  CheckedStandardOutput& operator=(const CheckedStandardOutput&) = delete;

  // Writes what is left; when anything failed, says so on standard error and turns a command
  // that otherwise succeeded into a failure. Returns the exit code to end with.
  int Finish(int exit_code);

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool WritePending();

  std::vector<char> buffer_;
  std::streambuf* previous_;
  bool was_closed_;
  int error_ = 0;
};

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/header_rules.h"
#include "recording/records.h"

namespace platform {
class FileSystem;
class InputFile;
}  // namespace platform

// Opens one recording, validates its file header, reads its channel headers and its trailing
// summary, and keeps them. Reads nothing of the packet stream: after a successful Open the
// file stays open at the first packet. On failure: one line of error text, file closed.
//
// States: empty (constructed or cleared), open, loaded (Close(false) after Open), failed.
// A failed Open keeps whatever it read before the failing check.
class RecordingHeaderReader {
 public:
  RecordingHeaderReader();
  explicit RecordingHeaderReader(platform::FileSystem& file_system);
  virtual ~RecordingHeaderReader();

  RecordingHeaderReader(const RecordingHeaderReader&) = delete;
  RecordingHeaderReader& operator=(const RecordingHeaderReader&) = delete;

  // Clears the data when asked, then closes the file if one is open.
  virtual void Close(bool clearData);
  // Zeroes header and summary, empties the slot map and the channel headers; keeps file,
  // path and error text.
  virtual void Clear();

  // True when the file passed every check; never throws.
  bool Open(const std::string& path);

  // Available while the header's tag is 1 (also after some failed opens), else null.
  const KorFileHeader* Header() const;
  const KorSummary* Summary() const;
  size_t ChannelCount() const { return channels_.size(); }
  const KorChannelHeader& Channel(size_t i) const { return channels_.at(i); }
  // Position of channel number n's header in the list, -1 when there is none.
  int32_t ChannelSlot(uint32_t n) const { return n < kMaxChannels ? slots_[n] : -1; }
  const std::string& ErrorText() const { return error_text_; }
  const std::string& FilePath() const { return path_; }
  bool IsOpen() const { return file_ != nullptr; }

 protected:
  // The open file, or null.
  platform::InputFile* File() const { return file_.get(); }
  // Ends a load that failed after Open: sets the error text and drops the file unreported.
  void Abandon(const std::string& error_text);

 private:
  void ReadAndValidate();
  void ReadChannelHeaders();
  void ReadSummary();
  void AbortFile() noexcept;

  platform::FileSystem* file_system_;
  std::unique_ptr<platform::InputFile> file_;
  std::string path_;
  ChannelSlots slots_{};
  KorSummary summary_;
  KorFileHeader header_;
  std::vector<KorChannelHeader> channels_;
  std::string error_text_;
};

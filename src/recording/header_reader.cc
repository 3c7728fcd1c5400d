/*
 * Opens a recording, validates its file header through the rules in header_rules, reads and
 * indexes its channel headers, then reads the trailing summary and returns to the first packet.
 * Open clears state, opens the file and runs ReadAndValidate, ReadChannelHeaders and ReadSummary
 * in turn. Each failed check throws a CheckFailure that Open turns into "path: message"; file
 * errors keep their own text, and every failure ends in AbortFile. Header, summary, channel list
 * and slot map persist until the next Clear.
 */
#include "recording/header_reader.h"

#include <new>

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace {

// A failed check; becomes "path: message".
struct CheckFailure {
  const char* message;
};

}  // namespace

RecordingHeaderReader::RecordingHeaderReader()
    : RecordingHeaderReader(platform::DefaultFileSystem()) {}

RecordingHeaderReader::RecordingHeaderReader(platform::FileSystem& file_system)
    : file_system_(&file_system) {
  RecordingHeaderReader::Clear();
}

RecordingHeaderReader::~RecordingHeaderReader() {
  RecordingHeaderReader::Clear();
  if (file_) {
    try {
      file_->Close();
    } catch (const platform::FileError&) {
      // A destructor has nobody to tell.
    }
  }
}

void RecordingHeaderReader::Close(bool clearData) {
  if (clearData) Clear();
  if (file_) {
    std::unique_ptr<platform::InputFile> file = std::move(file_);
    file->Close();
  }
}

void RecordingHeaderReader::Clear() {
  header_.bytes.fill(0);
  summary_.bytes.fill(0);
  // All 21 slots become -1, meaning no header holds that channel number.
  slots_ = EmptyChannelSlots();
  channels_.clear();
}

const KorFileHeader* RecordingHeaderReader::Header() const {
  return header_.tag() == kTagFileHeader ? &header_ : nullptr;
}

const KorSummary* RecordingHeaderReader::Summary() const {
  return header_.tag() == kTagFileHeader ? &summary_ : nullptr;
}

bool RecordingHeaderReader::Open(const std::string& path) {
  error_text_.clear();
  try {
    Clear();
    // Clear has already run, so a refused second Open drops the loaded data, and the catch path
    // aborts the earlier file.
    if (file_) throw CheckFailure{"File is not closed"};
    file_ = file_system_->OpenInput(path);
    path_ = path;
    ReadAndValidate();
    return true;
  } catch (const CheckFailure& failure) {
    error_text_ = path + ": " + failure.message;
  } catch (const platform::FileError& error) {
    error_text_ = error.Text();
  } catch (...) {
    // Exhausted memory and the like: no text to give.
  }
  AbortFile();
  return false;
}

void RecordingHeaderReader::ReadAndValidate() {
  if (file_->Read(header_.data(), KorFileHeader::kSize) < KorFileHeader::kSize) {
    throw CheckFailure{kNoFileHeader};
  }
  // Only the first broken rule is reported; kReader picks the "tsd file" wording for the magic.
  if (const auto broken = BrokenHeaderRule(header_)) {
    throw CheckFailure{HeaderRuleText(*broken, HeaderWording::kReader)};
  }
  ReadChannelHeaders();
  ReadSummary();
}

void RecordingHeaderReader::ReadChannelHeaders() {
  channels_.resize(header_.channelCount());
  for (size_t i = 0; i < channels_.size(); ++i) {
    KorChannelHeader& channel = channels_[i];
    if (file_->Read(channel.data(), KorChannelHeader::kSize) < KorChannelHeader::kSize) {
      throw CheckFailure{kNoChannelHeader};
    }
    // On success CheckChannelHeader also enters i into slots_, so each later header is checked
    // against the numbers taken before it.
    if (const auto broken = CheckChannelHeader(channel, static_cast<int32_t>(i), slots_)) {
      throw CheckFailure{HeaderRuleText(*broken)};
    }
  }
}

void RecordingHeaderReader::ReadSummary() {
  const uint64_t first_packet = file_->Position();
  const uint64_t length = file_->Length();
  size_t read = 0;
  if (length >= KorSummary::kSize) {
    file_->Seek(length - KorSummary::kSize);
    read = file_->Read(summary_.data(), KorSummary::kSize);
  }
  file_->Seek(first_packet);
  // Only the four signature bytes at offset 60 are compared; the summary packet's tag and size are
  // not checked here.
  if (read < KorSummary::kSize || !HasSummarySignature(summary_.data())) {
    throw CheckFailure{kNoSummary};
  }
}

void RecordingHeaderReader::Abandon(const std::string& error_text) {
  error_text_ = error_text;
  AbortFile();
}

void RecordingHeaderReader::AbortFile() noexcept {
  if (file_) file_->Abort();
  file_.reset();
}

/*
 * Opens a recording, checks its 512-byte file header, reads and indexes its channel headers, and
 * reads the 64-byte summary at the end of the file, leaving the file at the first packet. Open
 * runs ReadAndValidate, then ReadChannelHeaders, then ReadSummary. Each failed check throws
 * CheckFailure, which Open turns into "path: message"; file errors keep their own text. Every
 * failed Open ends in AbortFile. Header, summary, channel list and slot map persist until the next
 * Clear.
 */
#include "recording/file_stream_parser.h"

#include <new>

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace {

// A failed check; becomes "path: message".
struct CheckFailure {
  // Only string literals are thrown, so a pointer is enough until Open copies the text.
  const char* message;
};

}  // namespace

KorFileStreamParserUnbuffered::KorFileStreamParserUnbuffered()
    : KorFileStreamParserUnbuffered(platform::DefaultFileSystem()) {}

KorFileStreamParserUnbuffered::KorFileStreamParserUnbuffered(platform::FileSystem& file_system)
    : file_system_(&file_system) {
  // Qualified, so this class's Clear runs even here: slots become -1 and the header tag 0, which
  // Header() reads as not loaded.
  KorFileStreamParserUnbuffered::Clear();
}

KorFileStreamParserUnbuffered::~KorFileStreamParserUnbuffered() {
  KorFileStreamParserUnbuffered::Clear();
  if (file_) {
    try {
      // Close, not Abort; a close error is swallowed because an exception leaving a destructor
      // would terminate.
      file_->Close();
    } catch (const platform::FileError&) {
      // A destructor has nobody to tell.
    }
  }
}

void KorFileStreamParserUnbuffered::Close(bool clearData) {
  if (clearData) Clear();
  if (file_) {
    // Moved out first, so file_ is already null if Close throws and IsOpen() reports closed either
    // way.
    std::unique_ptr<platform::InputFile> file = std::move(file_);
    file->Close();
  }
}

void KorFileStreamParserUnbuffered::Clear() {
  // A zero tag makes Header() and Summary() return null until a header with tag 1 is read.
  header_.bytes.fill(0);
  summary_.bytes.fill(0);
  slots_.fill(-1);
  channels_.clear();
}

const KorFileHeader* KorFileStreamParserUnbuffered::Header() const {
  return header_.tag() == kTagFileHeader ? &header_ : nullptr;
}

const KorSummary* KorFileStreamParserUnbuffered::Summary() const {
  // Gated on the header's tag, so after an Open that fails past the tag check this returns a
  // summary that may still be all zeros.
  return header_.tag() == kTagFileHeader ? &summary_ : nullptr;
}

bool KorFileStreamParserUnbuffered::Open(const std::string& path) {
  error_text_.clear();
  try {
    // Clear runs before the open-file check, so a refused second Open still drops the loaded data,
    // and the catch path aborts the earlier file.
    Clear();
    if (file_) throw CheckFailure{"File is not closed"};
    file_ = file_system_->OpenInput(path);
    // Set only after OpenInput returns, so an Open that cannot open the file keeps the previous
    // path.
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
  // Reached from every catch; an unknown exception leaves the error text empty.
  AbortFile();
  return false;
}

void KorFileStreamParserUnbuffered::ReadAndValidate() {
  if (file_->Read(header_.data(), KorFileHeader::kSize) < KorFileHeader::kSize) {
    throw CheckFailure{"Couldn't read file header"};
  }
  if (!header_.HasMagic()) {
    throw CheckFailure{"File header not recognized... This is not a HX-KOR tsd file."};
  }
  if (header_.byteOrder() != kByteOrderMark) throw CheckFailure{"Byte endian mode not supported"};
  if (header_.tag() != kTagFileHeader) throw CheckFailure{"Illegal header tag"};
  if (header_.version() > kMaxFileVersion) throw CheckFailure{"Unsupported file version"};
  if (header_.channelCount() > kMaxChannels) throw CheckFailure{"Too many channels"};
  ReadChannelHeaders();
  ReadSummary();
}

void KorFileStreamParserUnbuffered::ReadChannelHeaders() {
  channels_.resize(header_.channelCount());
  for (size_t i = 0; i < channels_.size(); ++i) {
    KorChannelHeader& channel = channels_[i];
    if (file_->Read(channel.data(), KorChannelHeader::kSize) < KorChannelHeader::kSize) {
      throw CheckFailure{"Couldn't read channel header"};
    }
    if (channel.size() != KorChannelHeader::kSize || channel.tag() != kTagChannelHeader) {
      throw CheckFailure{"Channel header not recognized"};
    }
    if (channel.index() == KorChannelHeader::kNoIndex) {
      throw CheckFailure{"Valid channel index required"};
    }
    // The data-packet bit is masked off: index 0x8003 gives channel number 3, and so does 0x0003.
    uint32_t number = channel.index() & ~kDataPacketBit;
    // Index 0x8015 gives 21 and is refused; so is a number an earlier header already took.
    if (number >= kMaxChannels || slots_[number] != -1) {
      throw CheckFailure{"Illegal channel index in channel header"};
    }
    slots_[number] = static_cast<int32_t>(i);
  }
}

void KorFileStreamParserUnbuffered::ReadSummary() {
  // After the channel headers this is 512 + 64 × channelCount, e.g. 704 for three channels.
  const uint64_t first_packet = file_->Position();
  const uint64_t length = file_->Length();
  size_t read = 0;
  if (length >= KorSummary::kSize) {
    // For a 10,000-byte file the summary is read from offset 9,936.
    file_->Seek(length - KorSummary::kSize);
    read = file_->Read(summary_.data(), KorSummary::kSize);
  }
  // Seeks back before checking, so after success the next read starts at the first packet.
  file_->Seek(first_packet);
  if (read < KorSummary::kSize || summary_.signature() != kSummarySignature) {
    throw CheckFailure{"Failed to read Summary information at end of file"};
  }
}

void KorFileStreamParserUnbuffered::Abandon(const std::string& error_text) {
  // Used as given, without the "path: " prefix that Open adds.
  error_text_ = error_text;
  AbortFile();
}

void KorFileStreamParserUnbuffered::AbortFile() noexcept {
  if (file_) file_->Abort();
  file_.reset();
}

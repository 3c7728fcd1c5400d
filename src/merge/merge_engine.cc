#include "merge/merge_engine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "check/recording_checker.h"
#include "merge/buffered_input.h"
#include "merge/buffered_output.h"
#include "merge/merge_messages.h"
#include "merge/merge_observer.h"
#include "merge/output_name.h"
#include "merge/position_throttle.h"
#include "merge/segment_chain.h"
#include "merge/staged_output.h"
#include "merge/stop_request.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "recording/drop_rules.h"
#include "recording/header_rules.h"
#include "recording/records.h"

namespace {

// A failure of the run. Its text follows the path of the file it is about and ": ", or stands
// alone for a run that was stopped (no file is at fault then).
struct EngineError {
  enum class About { kCurrentFile, kOutput, kNoFile };

  std::string text;
  int system_error = 0;
  About about = About::kCurrentFile;
  bool output_whole = false;  // the merged file is complete: no trailer goes after it

  static EngineError Stopped(const char* text) { return {text, 0, About::kNoFile}; }
  static EngineError AboutOutput(std::string text, int system_error = 0, bool whole = false) {
    return {std::move(text), system_error, About::kOutput, whole};
  }
};

// One run of MergeRecordings: the state that lives from set-up to the end of the run.
class MergeRun {
 public:
  MergeRun(const std::string& output_path, ChannelSelection& selection,
           const MergeOptions& options);
  bool Run(const std::vector<std::string>& file_list);

 private:
  void CreateOutput(const std::vector<std::string>& file_list);
  void MergeFile(size_t index, const std::string& path);
  void ReadAndCheckHeader(KorFileHeader& header);
  void AskAboutNewerRelease(uint32_t release);
  void CopyPackets();
  void ReportInputDamage(const std::string& path);
  bool ReadPacket(uint16_t& tag, uint16_t& size);
  void TreatPacket(uint16_t tag, uint16_t size);
  void TreatStructure(uint16_t tag, uint16_t size);
  void TreatChannelHeader(uint16_t size);
  void TreatDataPacket(uint16_t tag, uint16_t size);
  void TreatChainPacket(uint16_t tag, uint16_t size);
  void Drop(DropKind kind, uint16_t size, bool with_line = true);
  void TreatStartPacket(uint64_t offset);
  void TreatSummaryPacket(uint64_t offset);
  void Write(uint16_t size) { Out().WriteBorrowed(packet_, size); }
  BufferedOutput& Out() { return output_.Stream(); }
  void ThrowIfStopped() const;
  void CompleteOutput();
  void WriteTrailer(const std::string& error_text);
  void Step(const std::string& text) { Line(LineKind::kStep, text); }
  void Warn(const std::string& text) { Line(LineKind::kWarning, text); }
  void Line(LineKind kind, const std::string& text);
  void Fail(const EngineError& error);
  void Fail(const platform::FileError& error);
  void Report(const std::string& error_text, const std::string& subject, const std::string& message,
              int system_error);

  const std::string output_path_;
  ChannelSelection& selection_;
  platform::FileSystem& file_system_;
  MergeReport* const report_;
  MergeObserver* const observer_;
  const std::vector<platform::FileIdentity>* const expected_inputs_;
  const size_t buffer_capacity_;
  PositionThrottle position_;

  uint32_t selected_count_ = 0;
  uint32_t headers_written_ = 0;
  bool first_file_ = true;
  std::string current_path_;
  StagedOutput output_;
  // Sees every byte of the output as it reaches the file; a merge writes every link exactly.
  RecordingChecker checker_{LinkRule::kExact};
  // Sees every byte of the current input as it is read; an input's links are judged as `check`
  // judges them.
  std::optional<RecordingChecker> input_checker_;
  size_t damaged_inputs_ = 0;
  DropCounts dropped_{};
  const bool strict_;
  const StopRequest* const stop_;
  BufferedInput input_;
  uint64_t input_length_ = 0;
  uint32_t release_ = 0;
  uint32_t leading_headers_left_ = 0;  // channel headers the file header announces, not yet read
  bool in_leading_headers_ = false;    // no other packet has come since the file header
  std::array<bool, 65536> keep_channel_{};   // by data packet tag, for the current file
  std::array<bool, 65536> named_channel_{};  // by data packet tag: a channel header gave it
  std::vector<std::string> selected_names_;  // of the current file's leading channel headers
  SegmentChain chain_;
  uint8_t* packet_ = nullptr;  // the current packet, in the input's buffer
  std::string kept_at_;        // a failed run's output that could not take the output's name
  bool output_whole_ = false;  // the failure came after the output was complete
};

MergeRun::MergeRun(const std::string& output_path, ChannelSelection& selection,
                   const MergeOptions& options)
    : output_path_(output_path),
      selection_(selection),
      file_system_(options.file_system ? *options.file_system : platform::DefaultFileSystem()),
      report_(options.report),
      observer_(options.observer),
      expected_inputs_(options.expected_inputs),
      buffer_capacity_(options.buffer_capacity == 0
                           ? BufferedInput::kDefaultCapacity
                           : std::max<size_t>(options.buffer_capacity, kMaxPacketSize)),
      position_(options.clock ? options.clock : platform::TickSource(&platform::TickCount),
                [this](int32_t percent) { observer_->OnPosition(percent); }),
      output_(file_system_, output_path_, buffer_capacity_),
      strict_(options.strict),
      stop_(options.stop),
      input_(buffer_capacity_) {
  // Packets are passed on from the input's buffers; the last buffer's packets go out while the
  // next is read, and must be out before that buffer is read into again.
  input_.OnRefill([this] { Out().HandOver(); });
  input_.OnRead([this](const uint8_t* data, size_t count) { input_checker_->Feed(data, count); });
}

bool MergeRun::Run(const std::vector<std::string>& file_list) {
  for (const auto& [name, selected] : selection_) selected_count_ += selected ? 1 : 0;
  if (report_) *report_ = {};
  if (observer_) position_.Reset();
  Step(kCreatingOutputFile + output_path_);
  try {
    CreateOutput(file_list);
    for (size_t index = 0; index < file_list.size(); ++index) MergeFile(index, file_list[index]);
    CompleteOutput();
  } catch (const EngineError& error) {
    Fail(error);
    return false;
  } catch (const platform::FileError& error) {
    Fail(error);
    return false;
  }
  if (report_) {
    report_->damaged_inputs = damaged_inputs_;
    report_->dropped = dropped_;
  }
  Step(kReady);
  if (observer_) observer_->OnPosition(100);
  return true;
}

void MergeRun::CreateOutput(const std::vector<std::string>& file_list) {
  ThrowIfStopped();
  // Before anything is read: a name that cannot be created fails the run at once.
  const OutputVerdict verdict = CheckOutputName(output_path_, file_list, file_system_);
  if (!verdict.Usable()) {
    throw EngineError{kAborted + OutputProblemText(verdict), verdict.system_error};
  }
  try {
    output_.Create();
  } catch (const platform::FileError& error) {
    // Each name beside the output is taken: killed runs left their partial files there.
    if (error.SystemError() == EEXIST) {
      throw EngineError::AboutOutput(kStalePartialFiles + output_.NamesTried() + " (delete them)");
    }
    throw EngineError{kCannotOpenOutput, error.SystemError()};
  }
  // On the writer thread, beside the reading and parsing of the next input buffer.
  Out().Tap([this](const uint8_t* data, size_t count) { checker_.Feed(data, count); });
}

// The run succeeds only once every byte is on the disk under the output's name.
void MergeRun::CompleteOutput() {
  ThrowIfStopped();
  if (!Out().Flush()) throw EngineError{kCouldntWriteOutput, Out().SystemError()};
  // Every byte has passed the checker: a merged file that breaks a rule is no merged file.
  const CheckReport& check = checker_.Finish();
  if (check.damaged) {
    throw EngineError::AboutOutput(kOutputFailsItsCheck + check.first_damage->message);
  }
  if (!output_.Complete()) throw EngineError{kCouldntWriteOutput, Out().SystemError()};
  // A stop from here on is too late: the file is whole, checked and on the disk.
  try {
    output_.Rename();
  } catch (const platform::FileError& error) {
    // Something took the name during the run: it stays, and so does the merged file.
    const char* text = error.SystemError() == EEXIST ? kOutputAppeared : kCannotRenameOutput;
    kept_at_ = output_.StagedPath();
    throw EngineError::AboutOutput(text + kept_at_, error.SystemError(), true);
  }
  try {
    output_.SyncFolder();
  } catch (const platform::FileError& error) {
    // The file is whole under its name, but the name may not survive a power loss.
    throw EngineError::AboutOutput(kCouldntWriteOutput, error.SystemError(), true);
  }
}

void MergeRun::ThrowIfStopped() const {
  if (stop_ && stop_->Requested()) throw EngineError::Stopped(StopMessage(stop_->Reason()));
}

void MergeRun::MergeFile(size_t index, const std::string& path) {
  current_path_ = path;
  keep_channel_.fill(false);
  named_channel_.fill(false);
  selected_names_.clear();
  chain_.StartFile();
  if (observer_) {
    observer_->OnFileStarted(index, path);
    position_.Reset();
  }
  Step(kStartMerging + path);
  input_checker_.emplace();
  input_.Start(file_system_.OpenInput(path));
  const platform::FileIdentity opened = input_.File()->Identity();
  // What the caller loaded and showed must be what is merged.
  if (expected_inputs_ &&
      (index >= expected_inputs_->size() || opened != (*expected_inputs_)[index])) {
    throw EngineError{kChangedSinceLoaded};
  }
  input_length_ = opened.size;
  KorFileHeader header;
  ReadAndCheckHeader(header);
  release_ = header.release();
  leading_headers_left_ = header.channelCount();
  in_leading_headers_ = true;
  header.setChannelCount(selected_count_);
  if (first_file_) Out().Write(header.data(), KorFileHeader::kSize);
  Step(kReadingPackets);
  CopyPackets();
  if (input_.File()->Identity() != opened) throw EngineError{kChangedWhileRead};
  if (headers_written_ < selected_count_) Warn(kMissingChannelHeaders);
  ReportInputDamage(path);
  // The next file is read into the same buffers.
  Out().Settle();
  input_.Close();
  first_file_ = false;
}

void MergeRun::ReadAndCheckHeader(KorFileHeader& header) {
  Step(kReadingHeader);
  if (input_.Peek(KorFileHeader::kSize) < KorFileHeader::kSize) {
    throw EngineError{kNoFileHeader};
  }
  std::copy_n(input_.Data(), KorFileHeader::kSize, header.data());
  input_.Consume(KorFileHeader::kSize);
  // Asked before anything else is checked: whatever the rest holds, it may be a newer format.
  if (release_rules::IsNewerThanKnown(header.release())) AskAboutNewerRelease(header.release());
  if (const auto broken = BrokenHeaderRule(header)) {
    throw EngineError{HeaderRuleText(*broken, HeaderWording::kMerge)};
  }
}

void MergeRun::AskAboutNewerRelease(uint32_t release) {
  const NewerReleaseQuestion question{current_path_, release,
                                      NewerReleaseQuestionText(current_path_, release)};
  for (;;) {
    const platform::Answer answer =
        observer_ ? observer_->AskAboutNewerRelease(question) : platform::Answer::kAbort;
    Line(answer == platform::Answer::kIgnore ? LineKind::kWarning : LineKind::kStep,
         NewerReleaseAnswerLine(release, answer));
    switch (answer) {
      case platform::Answer::kRetry:
        continue;
      case platform::Answer::kIgnore:
        return;
      case platform::Answer::kAbort:
        // A signal that cut the question short is what ended the run.
        ThrowIfStopped();
        throw EngineError{NewerReleaseAbortedText(release)};
    }
  }
}

void MergeRun::CopyPackets() {
  bool ends_with_summary = false;
  for (;;) {
    const uint64_t before = input_.Position();
    uint16_t tag = 0;
    uint16_t size = 0;
    if (!ReadPacket(tag, size)) {
      // Ending early on a packet boundary would look like success with the rest of it lost.
      if (input_.Position() < input_length_) throw EngineError{kInputShrank};
      // A recording ends with its summary: anything else is a cut or a foreign file.
      if (!ends_with_summary) throw EngineError{kNoSummaryAtEnd};
      return;
    }
    ends_with_summary = IsClosingSummaryPacket(packet_);
    TreatPacket(tag, size);
    if (Out().Failed()) throw EngineError{kCouldntWriteOutput, Out().SystemError()};
    ThrowIfStopped();
    if (observer_) {
      double fraction = input_length_
                            ? static_cast<double>(before * 100) / static_cast<double>(input_length_)
                            : 0;
      position_.Update(static_cast<int32_t>(fraction));
    }
  }
}

bool MergeRun::ReadPacket(uint16_t& tag, uint16_t& size) {
  const size_t prefix = input_.Peek(kPacketPrefixSize);
  if (prefix == 0) return false;
  if (prefix < kPacketPrefixSize) {
    throw EngineError{FormatMessage(kPacketTagIncomplete, prefix, kPacketPrefixSize)};
  }
  const PacketPrefixView packet(input_.Data());
  tag = packet.tag();
  size = packet.size();
  if (!IsValidPacketSize(size)) throw EngineError{FormatMessage(kInvalidPacketSize, size)};
  const size_t available = input_.Peek(size);
  if (available < size) {
    throw EngineError{
        FormatMessage(kPacketIncomplete, available - kPacketPrefixSize, size - kPacketPrefixSize)};
  }
  packet_ = input_.Data();
  input_.Consume(size);
  return true;
}

void MergeRun::TreatPacket(uint16_t tag, uint16_t size) {
  if (tag & kDataPacketBit) {
    in_leading_headers_ = false;
    TreatDataPacket(tag, size);
  } else if (tag == kTagChannelHeader) {
    TreatChannelHeader(size);
  } else {
    in_leading_headers_ = false;
    TreatStructure(tag, size);
  }
}

void MergeRun::TreatStructure(uint16_t tag, uint16_t size) {
  if (const auto drop = StructureDrop(tag, size, packet_, release_, first_file_)) {
    return Drop(*drop, size);
  }
  if (tag == kTagTickStamped || tag == kTagStart || tag == kTagSummary) {
    return TreatChainPacket(tag, size);
  }
  Write(size);
}

// The first file's headers of the merged channels become the merged file's; the leading headers
// of later files are theirs again, and nothing is lost with them.
void MergeRun::TreatChannelHeader(uint16_t size) {
  const bool leading = in_leading_headers_ && leading_headers_left_ > 0;
  if (leading) --leading_headers_left_;
  if (size < KorChannelHeader::kMergeFieldsEnd) return Drop(DropKind::kTooShort, size);
  KorChannelHeader channel;
  std::copy_n(packet_, KorChannelHeader::kMergeFieldsEnd, channel.data());
  const bool selected = selection_[channel.name()];
  // Chosen by name (only --raw gets here with such a file), either channel could be meant.
  if (leading && selected) {
    if (std::find(selected_names_.begin(), selected_names_.end(), channel.name()) !=
        selected_names_.end()) {
      throw EngineError{kChannelNameRepeated + channel.name() + "'"};
    }
    selected_names_.push_back(channel.name());
  }
  keep_channel_[channel.index()] = selected;
  named_channel_[channel.index()] = true;
  if (!first_file_) {
    if (!leading) Drop(DropKind::kChannelHeader, size);
    return;
  }
  if (!selected)
    return Drop(leading ? DropKind::kChannelNotMerged : DropKind::kChannelHeader, size);
  if (++headers_written_ > selected_count_) return Drop(DropKind::kExtraChannelHeader, size);
  Write(size);
}

void MergeRun::TreatDataPacket(uint16_t tag, uint16_t size) {
  const bool named = named_channel_[tag];
  if (const auto drop = DataPacketDrop(tag, size, named, keep_channel_[tag])) {
    // The log has a line only for data of a channel that is merged.
    return Drop(*drop, size, named && keep_channel_[tag]);
  }
  Write(size);
}

void MergeRun::TreatChainPacket(uint16_t tag, uint16_t size) {
  if (!chain_.OffsetsFit(tag)) throw EngineError{kOffsetsBeyond4GiB};
  const uint64_t offset = Out().Position();
  if (tag == kTagTickStamped) chain_.TickStep(TickPacketView(packet_));
  if (tag == kTagStart) TreatStartPacket(offset);
  if (tag == kTagSummary) TreatSummaryPacket(offset);
  Write(size);
}

void MergeRun::TreatStartPacket(uint64_t offset) {
  const SegmentChain::StartOutcome outcome = chain_.StartStep(StartPacketView(packet_), offset);
  if (outcome.order_warning) Warn(outcome.order_warning);
  if (outcome.tick_shift != 0) Warn(kShiftingTicks);
  if (observer_) observer_->OnSegmentStarted(outcome.tick_shift);
}

void MergeRun::TreatSummaryPacket(uint64_t offset) {
  const SummaryPacketView packet(packet_);
  const SegmentCounts as_read{packet.epochCount(), packet.eventCount(), packet.auxCount()};
  chain_.SummaryStep(packet, offset, first_file_);
  if (observer_) {
    observer_->OnSegmentClosed(as_read,
                               {packet.epochCount(), packet.eventCount(), packet.auxCount()});
  }
}

void MergeRun::Drop(DropKind kind, uint16_t size, bool with_line) {
  const char* line = DropRuleOf(kind).merge_line;
  if (with_line && line != nullptr) Warn(line);
  DropCount& count = dropped_[static_cast<size_t>(kind)];
  ++count.packets;
  count.bytes += size;
  if (observer_) observer_->OnPacketDropped(kind, size);
}

// The merge has read all of the input: what the checker calls damage is said, once per kind.
void MergeRun::ReportInputDamage(const std::string& path) {
  const CheckReport& check = input_checker_->Finish();
  if (!check.damaged) return;
  ++damaged_inputs_;
  std::vector<std::string> damage;
  for (const RuleCount& rule : check.rule_counts) {
    if (rule.severity != Severity::kDamage) continue;
    const auto first = std::find_if(check.findings.begin(), check.findings.end(),
                                    [&](const CheckFinding& f) { return f.rule == rule.rule; });
    if (first != check.findings.end()) damage.push_back(first->message);
  }
  for (const std::string& message : damage) Warn("WARNING: " + path + ": " + kDamaged + message);
  if (observer_) observer_->OnInputDamaged(path, damage);
  if (strict_) throw EngineError{kDamaged + check.first_damage->message};
}

void MergeRun::Line(LineKind kind, const std::string& text) {
  if (observer_) observer_->OnLine(kind, text);
}

void MergeRun::Fail(const EngineError& error) {
  output_whole_ = error.output_whole;
  if (error.about == EngineError::About::kNoFile) {
    return Report(error.text, "", error.text, error.system_error);
  }
  if (error.about == EngineError::About::kOutput) {
    return Report(output_path_ + ": " + error.text, output_path_, error.text, error.system_error);
  }
  // Before the first input the only file there is to be wrong about is the output.
  const std::string& subject = current_path_.empty() ? output_path_ : current_path_;
  Report(subject + ": " + error.text, subject, error.text, error.system_error);
}

void MergeRun::Fail(const platform::FileError& error) {
  Report(error.Text(), current_path_.empty() ? output_path_ : current_path_, std::string(),
         error.SystemError());
}

void MergeRun::Report(const std::string& error_text, const std::string& subject,
                      const std::string& message, int system_error) {
  input_.Abort();
  if (output_.Created() && !output_whole_) WriteTrailer(error_text);
  if (report_) {
    const bool partial = output_.Created() && !output_whole_;
    *report_ = {error_text, subject,
                message,    system_error,
                kept_at_,   damaged_inputs_,
                dropped_,   partial ? (kept_at_.empty() ? output_path_ : kept_at_) : std::string()};
  }
  Line(LineKind::kError, error_text);
}

// A failed run's partial output ends with the error and takes the output's name, so that the
// name never holds what looks like a whole recording. When the disk refuses the trailer, or
// something took the name meanwhile, the partial output stays under its own name, and says so.
void MergeRun::WriteTrailer(const std::string& error_text) {
  BufferedOutput& out = Out();
  out.Settle();
  const std::string trailer = FailedMergeTrailer(error_text);
  out.Write(reinterpret_cast<const uint8_t*>(trailer.data()), trailer.size());
  out.Flush();
  if (!out.Close()) {
    kept_at_ = output_.StagedPath();
    return;
  }
  try {
    output_.Rename();
  } catch (const platform::FileError&) {
    kept_at_ = output_.StagedPath();
  }
}

}  // namespace

std::string MergeReport::Description() const {
  return error_message.empty() || error_subject.empty() ? error_text
                                                        : error_subject + ": " + error_message;
}

bool MergeRecordings(const std::string& output_path, const std::vector<std::string>& file_list,
                     ChannelSelection& channel_selection, const MergeOptions& options) {
  MergeRun run(output_path, channel_selection, options);
  return run.Run(file_list);
}

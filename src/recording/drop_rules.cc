/*
 * Decides whether a merge drops a structure that is not a channel header, and for which DropKind.
 * Chain packets are kept when they are long enough. Other tags depend on the recorder release, the
 * file's position and the structure version, and any unrecognised tag is an unknown tag.
 */
#include "recording/drop_rules.h"

namespace {

constexpr bool IsChainTag(uint16_t tag) {
  return tag == kTagTickStamped || tag == kTagStart || tag == kTagSummary;
}

// Fails the build unless each row of kDropRules sits at the index of its own kind, which
// DropRuleOf relies on when it indexes by kind.
static_assert([] {
  for (size_t i = 0; i < kDropRules.size(); ++i) {
    if (static_cast<size_t>(kDropRules[i].kind) != i) return false;
  }
  return true;
}());

// Tags 6 and 7: the release first, then the file, then the length, then the version.
std::optional<DropKind> VersionedDrop(uint16_t size, const uint8_t* head, uint32_t release,
                                      bool first_file) {
  // The release test comes first, so a later file from a release without filter data reports
  // kVersionedRelease, not kVersionedLaterFile. The size is checked before the version is read
  // from head.
  if (!release_rules::HasFilterData(release)) return DropKind::kVersionedRelease;
  if (!first_file) return DropKind::kVersionedLaterFile;
  if (size < VersionedPacketView::kMinSize) return DropKind::kTooShort;
  if (VersionedPacketView(head).structureVersion() > VersionedPacketView::kMaxVersion) {
    return DropKind::kStructureVersion;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DropKind> StructureDrop(uint16_t tag, uint16_t size, const uint8_t* head,
                                      uint32_t release, bool first_file) {
  if (IsChainTag(tag)) {
    // Without its fields the packet cannot be linked or aligned.
    if (size < ChainPacketMinSize(tag)) return DropKind::kTooShort;
    return std::nullopt;
  }
  switch (tag) {
    case kTagFileHeader:
      return DropKind::kSecondHeader;
    case kTagVersioned6:
    case kTagVersioned7:
      return VersionedDrop(size, head, release, first_file);
    case kTagFilter:
      if (release_rules::HasFilterData(release)) return std::nullopt;
      return DropKind::kFilterRelease;
    case kTagNine:
      return DropKind::kTagNine;
    case kTagTable:
      if (release_rules::HasTableData(release)) return std::nullopt;
      return DropKind::kTableRelease;
    default:
      return DropKind::kUnknownTag;
  }
}

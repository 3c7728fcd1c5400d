/*
 * Holds one row per batch group: the group itself, whether it is checked for merging, and whether
 * it is being merged now. SetGroups replaces every row, and UpdateGroup and MarkRunning change one
 * row in place. Those changes are announced through reset or dataChanged so that views redraw.
 * Only rows whose group is planned or not started can be merged, and that rule decides the check
 * box, the checkable flag and which rows CheckedRows returns.
 */
#include "mainwindow/batch_table.h"

#include "mainwindow/folder_texts.h"
#include "mainwindow/text_conversion.h"
#include "platform/folder_of.h"
#include "recording/time_stamp.h"

void BatchTable::SetGroups(std::vector<BatchGroup> groups) {
  beginResetModel();
  rows_.clear();
  // Rows are added unchecked first, because CanMerge reads the group from rows_, so the check
  // marks can only be set once every row exists.
  for (BatchGroup& group : groups) rows_.push_back({std::move(group), false, false});
  for (size_t row = 0; row < rows_.size(); ++row) rows_[row].checked = CanMerge(int(row));
  endResetModel();
}

void BatchTable::UpdateGroup(int row, const BatchGroup& group) {
  // at() throws for a row outside the table instead of writing past the end.
  Row& shown = rows_.at(size_t(row));
  shown.group = group;
  shown.running = false;
  // A merged or failed group is done with; one that a stop kept from starting stays checked.
  shown.checked = shown.checked && CanMerge(row);
  RowChanged(row);
}

void BatchTable::MarkRunning(int row, bool running) {
  rows_.at(size_t(row)).running = running;
  RowChanged(row);
}

std::vector<int> BatchTable::CheckedRows() const {
  std::vector<int> checked;
  for (size_t row = 0; row < rows_.size(); ++row) {
    // CanMerge is tested again, so a checked row whose group has since left the mergeable states
    // is never returned.
    if (rows_[row].checked && CanMerge(int(row))) checked.push_back(int(row));
  }
  return checked;
}

bool BatchTable::CanMerge(int row) const {
  const GroupState state = rows_.at(size_t(row)).group.state;
  return state == GroupState::kPlanned || state == GroupState::kNotStarted;
}

int BatchTable::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has children.
  return parent.isValid() ? 0 : int(rows_.size());
}

int BatchTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant BatchTable::data(const QModelIndex& index, int role) const {
  // Rows outside the table, for example during a reset, get an empty value rather than a read past
  // the end.
  if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
  const Row& row = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return Text(row, index.column());
    case Qt::ToolTipRole:
      return GroupToolTip(row.group);
    case Qt::CheckStateRole:
      // An empty value here means the view draws no check box, so only the subject cell of a
      // mergeable row shows one.
      if (index.column() != kSubject || !CanMerge(index.row())) return {};
      return row.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      // The count of recordings is aligned right like a number; every other column is aligned
      // left.
      return index.column() == kRecordings ? int(Qt::AlignRight | Qt::AlignVCenter)
                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant BatchTable::Text(const Row& row, int column) const {
  const BatchGroup& group = row.group;
  switch (column) {
    case kSubject:
      return FromRecordingText(group.subject_id);
    case kRecordings:
      return int(group.recordings.size());
    case kStart:
      // A group with no recordings has no start, so the cell is left blank instead of reading
      // front() of an empty vector.
      return group.recordings.empty()
                 ? QString()
                 : QString::fromStdString(FormatTimeStamp(group.recordings.front().start_time));
    case kLength:
      return QString::fromStdString(GroupLengthText(group));
    case kOutput:
      // The folder is on hover: the name is what tells groups apart.
      return group.output.empty() ? QStringLiteral("-")
                                  : FromPath(platform::FileNameOf(group.output));
    case kState:
      // While a row is marked running, "merging" replaces the group's own state text.
      return row.running ? QStringLiteral("merging") : GroupStateText(group);
    default:
      return {};
  }
}

QVariant BatchTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeadings[kColumnCount] = {"Subject",  "Recordings", "Start",
                                                      "Duration", "Output",     "State"};
  // Sections outside the six columns get no heading.
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeadings[section])
                                                : QVariant();
}

Qt::ItemFlags BatchTable::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Other columns stay uncheckable, and so does a row whose group can no longer be merged.
  if (index.isValid() && index.column() == kSubject && CanMerge(index.row()))
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool BatchTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The rule in flags() is reused, so a view can change the check only on a cell that shows a
  // check box.
  if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  // A partly checked value counts as unchecked.
  rows_.at(size_t(index.row())).checked = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

void BatchTable::RowChanged(int row) {
  // Every column of the row is announced, since a new state can change any of its cells.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "batch/batch_group.h"

// The groups of a folder as the folder view's table shows them: one row a group, with its
// subject, recordings, start, length, output and state, its checks and reasons on hover, and a
// check box on the groups that can be merged (planned ones, and those a stop kept from starting).
class BatchTable final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kSubject, kRecordings, kStart, kLength, kOutput, kState, kColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  // The groups of a new scan, every one that can be merged checked.
  void SetGroups(std::vector<BatchGroup> groups);
  // What became of the group in `row` (its state, reason and figures).
  void UpdateGroup(int row, const BatchGroup& group);
  // The group in `row` is being merged now.
  void MarkRunning(int row, bool running);
  // The rows checked for merging, in table order.
  std::vector<int> CheckedRows() const;
  const BatchGroup& Group(int row) const { return rows_.at(size_t(row)).group; }
  // Whether the table takes a check mark: only groups that can still be merged do.
  bool CanMerge(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  struct Row {
    BatchGroup group;
    bool checked = false;
    bool running = false;
  };

  QVariant Text(const Row& row, int column) const;
  void RowChanged(int row);

  std::vector<Row> rows_;
};

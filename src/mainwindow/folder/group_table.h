#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "window_model/folder_page.h"

// The groups of a folder as the folder page's table shows them, from the window model's rows:
// subject, recordings, start, duration, output and state, the reasons and checks on hover, and a
// check box on the groups that can be merged. A check mark set goes to `checked`.
class GroupTable final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kSubject, kRecordings, kStart, kLength, kOutput, kState, kColumnCount };

  explicit GroupTable(std::function<void(int row, bool checked)> checked, QObject* parent)
      : QAbstractTableModel(parent), checked_(std::move(checked)) {}

  void Show(const std::vector<GroupRow>& rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  std::function<void(int, bool)> checked_;
  std::vector<GroupRow> rows_;
};

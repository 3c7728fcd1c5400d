#pragma once

#include <QListWidget>

#include "recording/channel_selection.h"

struct MergePlan;

// What the merge writes of the channels, and why not where it leaves one out: one row per
// channel name, sorted as a list box sorts (without regard to case), the merged ones marked so,
// the others with their reason in words, so that it is read without the mouse.
class ChannelList : public QListWidget {
  Q_OBJECT

 public:
  explicit ChannelList(QWidget* parent);

  // The channels of `selection`, each left-out one with its reason from `plan`.
  void Show(const ChannelSelection& selection, const MergePlan& plan);
};

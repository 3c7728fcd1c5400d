/*
 * Buckets loaded recordings by their header's subject ID, skipping null entries and keeping input
 * order.
 */
#include "recording/subject_groups.h"

#include "recording/loaded_recording.h"

SubjectGroups GroupBySubject(const std::vector<const LoadedRecording*>& recordings) {
  SubjectGroups groups;
  for (const LoadedRecording* recording : recordings) {
    if (recording != nullptr) groups[recording->Header()->subjectId()].push_back(recording);
  }
  return groups;
}

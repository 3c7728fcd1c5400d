#pragma once

#include <map>
#include <string>
#include <vector>

class LoadedRecording;

// The recordings of each subject ID, by subject ID, each list in the order given. Null entries
// (recordings that did not load) belong to no subject.
using SubjectGroups = std::map<std::string, std::vector<const LoadedRecording*>>;

SubjectGroups GroupBySubject(const std::vector<const LoadedRecording*>& recordings);

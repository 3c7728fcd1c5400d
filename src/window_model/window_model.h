#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window_model/folder_page.h"
#include "window_model/recordings_page.h"
#include "window_model/requests.h"

// The window's two pages: the recordings to merge, and the groups of a folder.
enum class Page { kRecordings, kFolder };

// What the window decides, without a toolkit: its pages' state and what moves between them
// (a folder dropped or chosen, a group opened, closing while work runs). Both windows, the Qt
// one and the Win32 one, draw its views, forward events and run its requests.
class WindowModel {
 public:
  // Every file the model reads goes through `files`.
  explicit WindowModel(platform::FileSystem& files);
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  RecordingsPage& Recordings() { return recordings_; }
  const RecordingsPage& Recordings() const { return recordings_; }
  FolderPage& Folder() { return folder_; }
  const FolderPage& Folder() const { return folder_; }

  Page CurrentPage() const { return page_; }
  std::string Title() const;
  // The recordings page as drawn: its view, with the way back to the folder when there is one.
  RecordingsView RecordingsPageView() const;

  void ShowFolder(const std::string& folder);
  void FolderPressed();
  void FolderChosen(const std::optional<std::string>& folder);
  void OpenGroup(int row);
  void BackToFolder();
  void BackToRecordings();
  // The window's close button, Close, Finish.
  void CloseAsked();
  // Escape: during a merge of the recordings page it asks to stop it; elsewhere it closes.
  void EscapePressed();
  void Answer(int id, size_t answer);

  std::vector<Request> TakeRequests() { return requests_.Take(); }

 private:
  RequestQueue requests_;
  RecordingsPage recordings_;
  FolderPage folder_;
  Page page_ = Page::kRecordings;
};

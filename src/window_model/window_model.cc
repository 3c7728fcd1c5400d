#include "window_model/window_model.h"

WindowModel::WindowModel(platform::FileSystem& files)
    : recordings_(files, requests_), folder_(files, requests_) {
  // An answer that lets the window close goes on closing, whichever page gave it.
  recordings_.OnCloseAllowed([this] { CloseAsked(); });
  folder_.OnCloseAllowed([this] { CloseAsked(); });
  recordings_.OnFolderDropped([this](const std::string& folder) { ShowFolder(folder); });
}

std::string WindowModel::Title() const {
  return page_ == Page::kFolder ? "KorMerge - Merge a folder" : "KorMerge";
}

RecordingsView WindowModel::RecordingsPageView() const {
  RecordingsView view = recordings_.View();
  view.back_to_folder.shown = folder_.HasFolder();
  return view;
}

void WindowModel::ShowFolder(const std::string& folder) {
  if (recordings_.IsMerging()) return;
  page_ = Page::kFolder;
  folder_.Show(folder);
  requests_.Add(request::Focus{Focusable::kGroupTable});
}

void WindowModel::FolderPressed() {
  if (recordings_.View().stage != MergeStage::kChoosing) return;
  const std::vector<std::string> files = recordings_.Files();
  std::string folder;
  if (!files.empty()) folder = files.front().substr(0, files.front().rfind('/'));
  requests_.Add(request::ChooseFolder{folder});
}

void WindowModel::FolderChosen(const std::optional<std::string>& folder) {
  if (folder) ShowFolder(*folder);
}

void WindowModel::OpenGroup(int row) {
  const std::vector<std::string> files = folder_.OpenGroup(row);
  if (files.empty() || recordings_.IsMerging() || recordings_.IsRepairing()) return;
  recordings_.Open(files);
  page_ = Page::kRecordings;
  requests_.Add(request::Focus{Focusable::kRecordings});
}

void WindowModel::BackToFolder() {
  if (!folder_.HasFolder() || recordings_.IsMerging()) return;
  page_ = Page::kFolder;
  // A group merged here is one output more in the folder: what becomes of each group is new.
  if (recordings_.TakeMergedSinceAsked()) folder_.Rescan();
  requests_.Add(request::Focus{Focusable::kGroupTable});
}

void WindowModel::BackToRecordings() {
  if (folder_.IsBusy()) return;
  page_ = Page::kRecordings;
  requests_.Add(request::Focus{Focusable::kRecordings});
}

void WindowModel::CloseAsked() {
  // Each page asks what it must before the window goes; an answer that allows it comes back here.
  if (!folder_.ReadyToClose() || !recordings_.ReadyToClose()) return;
  requests_.Add(request::Close{});
}

void WindowModel::EscapePressed() {
  if (page_ == Page::kRecordings && recordings_.EscapeStopsMerge())
    return recordings_.StopPressed();
  CloseAsked();
}

void WindowModel::Answer(int id, size_t answer) {
  if (!recordings_.Answer(id, answer)) folder_.Answer(id, answer);
}

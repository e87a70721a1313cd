/*
 * Fills the drive, directory and file lists from the current FileSystem and passes each choice
 * down the chain. A new drive sets the linked directory list's directory, which in turn sets the
 * linked file list's, and that list reads its files again. Links are plain pointers that may be
 * null, and a list without one just stops the chain. The user's choices enter through free
 * functions that run inside Dispatch and do nothing when the control takes no input.
 */
#include "platform/forms/file_lists.h"

#include <algorithm>

#include "platform/forms/application.h"
#include "platform/forms/file_system.h"

namespace forms {

TFileListBox::TFileListBox(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
  directory_ = NormalizeDirectory(CurrentFileSystem().CurrentDirectory());
  Update();
}

void TFileListBox::SetDirectory(const std::string& dir) {
  std::string d = NormalizeDirectory(dir);
  if (d == directory_) return;
  directory_ = std::move(d);
  Changed(Prop::Directory);
  Update();
}

void TFileListBox::SetMask(std::string mask) {
  if (mask == mask_) return;
  mask_ = std::move(mask);
  Changed(Prop::Directory);
  Update();
}

std::string TFileListBox::FileName() const { return ItemIndex() < 0 ? std::string() : JoinPath(directory_, Selected()); }

void TFileListBox::Update() {
  const std::string before = FileName();
  std::vector<std::string> files = CurrentFileSystem().Files(directory_);
  files.erase(std::remove_if(files.begin(), files.end(), [&](const std::string& f) { return !MatchesMask(f, mask_); }),
              files.end());
  AssignItems(std::move(files));
  Changed(Prop::Items);
  // Paths are compared rather than indexes, so a refresh with no file chosen before or after
  // raises nothing.
  if (FileName() != before) Raise(OnChange, this);
}

void TFileListBox::Choose(int index) {
  const std::string before = FileName();
  if (AssignIndex(index)) Changed(Prop::ItemIndex);
  if (FileName() != before) Raise(OnChange, this);
}

void ChooseFile(TFileListBox& f, const std::string& name) {
  Application().Dispatch([&] {
    if (!f.AcceptsInput()) return;
    const auto& items = f.Items();
    const auto it = std::find(items.begin(), items.end(), name);
    // A name not in the list is ignored before the focus moves.
    if (it == items.end()) return;
    f.SetFocus();
    f.Choose(static_cast<int>(it - items.begin()));
  });
}

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
  SetDirectory(CurrentFileSystem().CurrentDirectory());
}

void TDirectoryListBox::SetDirectory(const std::string& dir) {
  std::string d = NormalizeDirectory(dir);
  if (d == directory_) return;
  directory_ = std::move(d);
  AssignItems(CurrentFileSystem().SubDirectories(directory_));
  Changed(Prop::Directory);
  // The file list follows before OnChange is raised, so a handler here finds both lists on the new
  // directory.
  if (fileList_) fileList_->SetDirectory(directory_);
  Raise(OnChange, this);
}

void TDirectoryListBox::SetFileList(TFileListBox* list) {
  fileList_ = list;
  // Linking brings the file list to this directory at once, without waiting for the next change.
  if (fileList_) fileList_->SetDirectory(directory_);
}

void OpenDirectory(TDirectoryListBox& d, const std::string& directory) {
  Application().Dispatch([&] {
    if (!d.AcceptsInput()) return;
    d.SetFocus();
    // SetDirectory normalizes the joined path, so ".." opened from /a/b leads to /a.
    const std::string target = JoinPath(d.Directory(), directory);
    if (CurrentFileSystem().DirectoryExists(target)) d.SetDirectory(target);
  });
}

TDriveComboBox::TDriveComboBox(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
  AssignItems(CurrentFileSystem().Drives());
  SetDrive(DriveOf(NormalizeDirectory(CurrentFileSystem().CurrentDirectory())));
}

void TDriveComboBox::SetDrive(const std::string& root) {
  const auto& items = Items();
  const auto it = std::find(items.begin(), items.end(), root);
  // The root must equal an item exactly, letter case included. An unknown root, or an index
  // AssignIndex does not take as a change, leaves the linked list alone.
  if (it == items.end() || !AssignIndex(static_cast<int>(it - items.begin()))) return;
  Changed(Prop::ItemIndex);
  if (dirList_) {
    const std::string current = NormalizeDirectory(CurrentFileSystem().CurrentDirectory());
    dirList_->SetDirectory(DriveOf(current) == root ? current : root);
  }
  Raise(OnChange, this);
}

// Unlike SetFileList, this doesn't move the list; it follows from the next drive change on.
void TDriveComboBox::SetDirList(TDirectoryListBox* list) { dirList_ = list; }

void ChooseDrive(TDriveComboBox& d, const std::string& drive) {
  Application().Dispatch([&] {
    if (!d.AcceptsInput()) return;
    d.SetFocus();
    d.SetDrive(drive);
  });
}

}  // namespace forms

#pragma once
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/file_system.h"
#include "platform/forms/lists.h"

// The drive box, directory list and file list of a file dialog, read through
// the FileSystem seam. Linked lists follow each other: a drive shows its
// directories, a directory its files. Links stay within one form.
namespace forms {

// Items: the files of Directory that match Mask. FileName is the chosen
// file's full path, empty when none is chosen; OnChange runs whenever it
// changes: by a user's choice, or when a new directory or mask drops the choice.
class TFileListBox : public TControl, public TItemList {
 public:
  explicit TFileListBox(TComponent* owner);

  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& dir);
  const std::string& Mask() const { return mask_; }
  void SetMask(std::string mask);
  std::string FileName() const;
  // Reads the directory again.
  void Update();

  TNotifyEvent OnChange;

 protected:
  bool TakesFocusOnClick() const override { return true; }

 private:
  friend void ChooseFile(TFileListBox&, const std::string&);
  void Choose(int index);

  std::string directory_;
  std::string mask_ = "*.*";
};

// Items: the subdirectories of Directory. OnChange runs when Directory changes.
class TDirectoryListBox : public TControl, public TItemList {
 public:
  explicit TDirectoryListBox(TComponent* owner);

  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& dir);
  std::string Drive() const { return DriveOf(directory_); }
  TFileListBox* FileList() const { return fileList_; }
  void SetFileList(TFileListBox* list);

  TNotifyEvent OnChange;

 protected:
  bool TakesFocusOnClick() const override { return true; }

 private:
  std::string directory_;
  TFileListBox* fileList_ = nullptr;
};

// Items: the drive roots. Choosing a drive moves the linked directory list to
// the current directory when it is on that drive, else to the drive's root.
class TDriveComboBox : public TControl, public TItemList {
 public:
  explicit TDriveComboBox(TComponent* owner);

  std::string Drive() const { return Selected(); }
  void SetDrive(const std::string& root);
  TDirectoryListBox* DirList() const { return dirList_; }
  void SetDirList(TDirectoryListBox* list);

  TNotifyEvent OnChange;

 protected:
  bool TakesFocusOnClick() const override { return true; }

 private:
  TDirectoryListBox* dirList_ = nullptr;
};

}  // namespace forms

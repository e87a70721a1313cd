/*
 * Checks the linked drive, directory and file boxes on a real temporary folder, and the mask
 * matching by itself. TF_Update links drive box to directory box to file box, so that a choice in
 * one refreshes the next, and it keeps each file name that OnChange reports. The fixture creates
 * the folder before a test opens it and removes it afterwards.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "forms_test_support.h"

using namespace forms;
using namespace forms_test;

namespace {

namespace fs = std::filesystem;

class TF_Update : public TForm {
 public:
  explicit TF_Update(TComponent* owner) : TForm(owner) {
    // The member initialisers below run before this body, so the three boxes already exist when
    // they are linked.
    DriveComboBox1->SetDirList(DirectoryListBox1);
    DirectoryListBox1->SetFileList(FLB_File);
    FLB_File->SetMask("*.Bit");
    FLB_File->OnChange = [this](TComponent*) { fileNames.push_back(FLB_File->FileName()); };
  }
  TDriveComboBox* DriveComboBox1 = Make<TDriveComboBox>("DriveComboBox1", this);
  TDirectoryListBox* DirectoryListBox1 = Make<TDirectoryListBox>("DirectoryListBox1", this);
  TFileListBox* FLB_File = Make<TFileListBox>("FLB_File", this);
  std::vector<std::string> fileNames;
};

struct FileListsTest : FormsTest {
  fs::path dir;
  void SetUp() override {
    // One folder per process and test: CTest runs tests side by side.
    dir = fs::temp_directory_path() / ("forms_file_lists_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers are reused, and a run that was killed may have left its folder behind.
    fs::remove_all(dir);
    fs::create_directories(dir / "old");
    // A.BIT and x.bit differ in case from the mask and must still be listed; notes.txt must not
    // be.
    for (const char* name : {"b.Bit", "A.BIT", "notes.txt", "old/x.bit"}) std::ofstream(dir / name) << "x";
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(FileListsTest, DirectoryShowsMatchingFilesAndChoiceGivesFullPath) {
  auto f = MakeForm<TF_Update>();
  f->Show();
  OpenDirectory(*f->DirectoryListBox1, dir.string());
  EXPECT_EQ(f->DirectoryListBox1->Items(), (std::vector<std::string>{"old"}));
  EXPECT_EQ(f->FLB_File->Items(), (std::vector<std::string>{"A.BIT", "b.Bit"}));
  // Filling the list is no choice, so no handler has run yet.
  EXPECT_TRUE(f->fileNames.empty());

  ChooseFile(*f->FLB_File, "b.Bit");
  ChooseFile(*f->FLB_File, "b.Bit");  // the same choice: no change
  ChooseFile(*f->FLB_File, "notes.txt");  // not listed
  EXPECT_EQ(f->fileNames, (std::vector<std::string>{(dir / "b.Bit").string()}));

  // Another directory drops the choice.
  OpenDirectory(*f->DirectoryListBox1, "old");
  EXPECT_EQ(f->FLB_File->Items(), (std::vector<std::string>{"x.bit"}));
  // Dropping the choice runs OnChange as well, which logs the now empty name.
  EXPECT_EQ(f->fileNames.back(), "");
  EXPECT_EQ(f->FLB_File->FileName(), "");
}

TEST_F(FileListsTest, DriveBoxMovesTheLists) {
  auto f = MakeForm<TF_Update>();
  f->Show();
  OpenDirectory(*f->DirectoryListBox1, dir.string());
  const std::string drive = f->DirectoryListBox1->Drive();
  ASSERT_FALSE(f->DriveComboBox1->Items().empty());
  EXPECT_EQ(f->DriveComboBox1->Drive(), drive);
  // Choosing the drive that is chosen changes nothing.
  ChooseDrive(*f->DriveComboBox1, drive);
  EXPECT_EQ(f->DirectoryListBox1->Directory(), dir.string());
}

// Case is ignored, the mask must cover the whole name, and semicolons separate alternatives. A
// question mark stands for exactly one character, so a?.bit takes a1.bit but not a12.bit, and *.*
// accepts even a name without a dot.
TEST(FileMaskTest, Matches) {
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"fw.Bit", "*.Bit", true},     {"FW.BIT", "*.Bit", true},  {"fw.bitx", "*.Bit", false},
      {"fw.Bit.txt", "*.Bit", false}, {"a.txt", "*.Bit;*.txt", true}, {"noext", "*.*", true},
      {"a1.bit", "a?.bit", true},    {"a12.bit", "a?.bit", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

}  // namespace

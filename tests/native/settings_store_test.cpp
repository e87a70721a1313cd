/*
 * Checks the store that keeps component images in a file: reading gives the leading images up to
 * the first bad one or the limit asked for, and a write that fails leaves what stood there before.
 * The tests write generated images, in places cut or damage the bytes, and compare what ReadImages
 * returns. Each test has a folder of its own, so that leftovers of a write show up beside the
 * settings file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/settings_store.h"

using namespace forms;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each image differs in name and caption, so a lost or swapped one is noticed; image 2 is L_2 with
// caption 74. The properties cover a string, a boolean and an identifier.
std::vector<ComponentImage> Images(int n) {
  std::vector<ComponentImage> images;
  for (int i = 0; i < n; ++i) {
    images.push_back({"TLabel",
                      "L_" + std::to_string(i),
                      {{"Caption", Value{std::to_string(i * 37)}},
                       {"Enabled", Value{i % 2 == 0}},
                       {"Color", Value{Ident{"clBtnFace"}}}}});
  }
  return images;
}

Bytes Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct SettingsStoreTest : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kxj_settings_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "KXJ537V2.22";
  }
  void TearDown() override {
    // One test takes the write permission away; without it the folder's entries could not be
    // removed.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  // Only the settings file (or what stands at its name) is left in the folder.
  void ExpectNoStrayFiles() const {
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path(), file);
  }
  fs::path dir, file;
};

TEST_F(SettingsStoreTest, MissingFileGivesNothing) {
  EXPECT_TRUE(ReadImages(file, 31).empty());
  fs::create_directory(file);
  EXPECT_TRUE(ReadImages(file, 31).empty());
}

TEST_F(SettingsStoreTest, ReplacesAndReadsBackInOrder) {
  // A shorter file is written first, so that the second write has to replace it and not add to it.
  ASSERT_TRUE(WriteImages(file, Images(3)));
  const auto images = Images(31);
  ASSERT_TRUE(WriteImages(file, images));
  EXPECT_EQ(ReadImages(file, 31), images);
  EXPECT_EQ(ReadImages(file, 5), std::vector<ComponentImage>(images.begin(), images.begin() + 5));
  ExpectNoStrayFiles();
}

TEST_F(SettingsStoreTest, StopsAtTheFirstBadImage) {
  const auto images = Images(31);
  ASSERT_TRUE(WriteImages(file, images));
  const Bytes whole = Contents(file);
  // Collects the offset at which each image begins by encoding the images one at a time: 31 images
  // give 32 offsets. The last must equal the file size, which shows that the file is the images
  // end to end with nothing around them.
  std::vector<std::size_t> starts{0};
  Bytes one;
  for (const auto& image : images) {
    one.clear();
    ASSERT_TRUE(WriteImage(image, one));
    starts.push_back(starts.back() + one.size());
  }
  ASSERT_EQ(starts.back(), whole.size());

  // Covers the first, the last and two images between. Spoiling image 10, counted from zero, must
  // give images 0 to 9, even in the damaged case, where whole images follow it.
  for (std::size_t k : {0u, 1u, 10u, 30u}) {
    const std::size_t mid = (starts[k] + starts[k + 1]) / 2;
    const struct {
      const char* name;
      Bytes bytes;
    } cases[] = {
        {"cut inside", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(mid))},
        {"cut before", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(starts[k]))},
        {"damaged", [&] {
           Bytes b = whole;
           b[starts[k]] = 'X';  // signature
           return b;
         }()},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " image " + std::to_string(k));
      Put(file, c.bytes);
      EXPECT_EQ(ReadImages(file, 31), std::vector<ComponentImage>(images.begin(), images.begin() + k));
    }
  }
}

TEST_F(SettingsStoreTest, FailedWriteLeavesOldFile) {
  ASSERT_TRUE(WriteImages(file, Images(31)));
  const Bytes before = Contents(file);

  auto bad = Images(4);
  // A property without a name makes the third image unwritable after two good ones, and the whole
  // write must then fail.
  bad[2].properties.push_back({"", Value{true}});
  EXPECT_FALSE(WriteImages(file, bad));
  EXPECT_EQ(Contents(file), before);
  ExpectNoStrayFiles();
}

TEST_F(SettingsStoreTest, UnwritableFolderLeavesOldFile) {
  ASSERT_TRUE(WriteImages(file, Images(31)));
  const Bytes before = Contents(file);
  fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Some users, such as root, can write in spite of the mode bits, and then the write below would
  // not fail.
  if (::access(dir.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "permissions do not bind this user";
  }
  EXPECT_FALSE(WriteImages(file, Images(2)));
  EXPECT_EQ(Contents(file), before);
}

TEST_F(SettingsStoreTest, FailedRenameLeavesWhatStandsThere) {
  // A folder with content stands at the file's name, so the new file cannot take its place.
  fs::create_directory(file);
  Put(file / "inside", {1, 2, 3});
  EXPECT_FALSE(WriteImages(file, Images(2)));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(Contents(file / "inside"), (Bytes{1, 2, 3}));
  ExpectNoStrayFiles();
}

}  // namespace

#pragma once
// The update dialog against the simulated receiver: firmware files in a
// folder of the test's own, and what the dialog's labels showed in turn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "update/update_dialog.h"

namespace update_test {

using Bytes = std::vector<std::uint8_t>;

// A file's content that shows where each byte came from.
inline Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + i / 256 * 13 + 3) & 0xFF);
  return b;
}

// A folder of firmware files for one test.
class FirmwareFolder {
 public:
  FirmwareFolder() {
    dir_ = std::filesystem::temp_directory_path() /
           ("kxj_update_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~FirmwareFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const Bytes& content) const {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                        static_cast<std::streamsize>(content.size()));
    return name;
  }
  // A file of that size that takes no room.
  std::string WriteSparse(const std::string& name, std::uintmax_t size) const {
    std::ofstream(dir_ / name, std::ios::binary).close();
    std::filesystem::resize_file(dir_ / name, size);
    return name;
  }
  std::string Path() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

// Picks the file in the dialog's lists, as a user does.
inline void Choose(update::TF_Update& d, const FirmwareFolder& folder, const std::string& name) {
  forms::OpenDirectory(*d.DirectoryListBox1, folder.Path());
  d.FLB_File->Update();  // files written since the folder was opened
  forms::ChooseFile(*d.FLB_File, name);
}

// Every caption the two labels showed, in order.
class CaptionBackend : public forms::HeadlessBackend {
 public:
  void Changed(forms::TComponent& c, forms::Prop p) override {
    forms::HeadlessBackend::Changed(c, p);
    if (p != forms::Prop::Text) return;
    if (c.Name() == "L_Bytes") bytes.push_back(static_cast<forms::TControl&>(c).Caption());
    if (c.Name() == "L_Send") send.push_back(static_cast<forms::TControl&>(c).Caption());
  }
  void Forget() {
    bytes.clear();
    send.clear();
  }
  std::vector<std::string> bytes, send;
};

}  // namespace update_test

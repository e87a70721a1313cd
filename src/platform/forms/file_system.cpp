/*
 * Reads directories through std::filesystem and supplies the path and mask helpers the lists use.
 * Callers reach the disk through CurrentFileSystem, a global pointer that InstallFileSystem can
 * swap for another implementation. Strings are converted to paths and back as UTF-8 at the edge,
 * so callers handle only std::string. Disk queries take error codes, so a failed one gives an
 * empty or negative answer instead of an exception.
 */
#include "platform/forms/file_system.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace forms {
namespace {

namespace fs = std::filesystem;

// Going through u8string makes the path read the bytes as UTF-8 rather than in the platform's
// narrow encoding.
fs::path ToPath(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string FromPath(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

// The cast matters: std::tolower is undefined for negative values, which bytes above 127 have
// where char is signed.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

// Entries of one kind, by name.
template <typename Keep>
std::vector<std::string> List(const std::string& dir, Keep keep) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(ToPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so an entry whose kind can't be read is skipped without ending the walk.
    std::error_code kind;
    if (keep(*it, kind) && !kind) names.push_back(FromPath(it->path().filename()));
  }
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

class DiskFileSystem final : public FileSystem {
 public:
  std::vector<std::string> Drives() override { return SystemDrives(); }
  std::string CurrentDirectory() override {
    std::error_code ec;
    return FromPath(fs::current_path(ec));
  }
  bool DirectoryExists(const std::string& dir) override {
    std::error_code ec;
    return fs::is_directory(ToPath(dir), ec);
  }
  std::vector<std::string> SubDirectories(const std::string& dir) override {
    return List(dir, [](const fs::directory_entry& e, std::error_code& ec) { return e.is_directory(ec); });
  }
  std::vector<std::string> Files(const std::string& dir) override {
    return List(dir, [](const fs::directory_entry& e, std::error_code& ec) { return e.is_regular_file(ec); });
  }
};

DiskFileSystem g_disk;
std::atomic<FileSystem*> g_fs{&g_disk};

// After a mismatch the last '*' takes in one more character and matching resumes behind it. For
// "aab" and "*ab", the first 'a' fits but the second is no 'b', so the star swallows the first 'a'
// and "ab" then matches.
bool MatchOne(std::string_view name, std::string_view mask) {
  // Iterative wildcard match with back-tracking to the last '*'.
  std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

FileSystem& CurrentFileSystem() { return *g_fs.load(); }
// The pointer is stored without taking ownership, so the object must outlive its use here; null
// brings back the disk.
void InstallFileSystem(FileSystem* fs) { g_fs.store(fs ? fs : &g_disk); }

std::string JoinPath(const std::string& dir, const std::string& name) {
  return FromPath(ToPath(dir) / ToPath(name));
}

std::string NormalizeDirectory(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(ToPath(dir), ec).lexically_normal();
  // A trailing separator leaves an empty filename, so /a/b/ becomes /a/b. A bare root has no
  // relative part and keeps its separator.
  if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  return FromPath(p);
}

std::string DriveOf(const std::string& path) { return FromPath(ToPath(path).root_path()); }

bool MatchesMask(std::string_view name, std::string_view mask) {
  while (true) {
    const std::size_t cut = mask.find(';');
    std::string_view one = mask.substr(0, cut);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // "*.*" is special-cased to take names without a dot too, such as "Makefile", which MatchOne
    // would refuse.
    if (one == "*.*" || MatchOne(name, one)) return true;
    if (cut == std::string_view::npos) return false;
    mask.remove_prefix(cut + 1);
  }
}

}  // namespace forms

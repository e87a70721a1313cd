/*
 * Answers questions about files and reads them whole; the two queries report failure in their
 * result, the read by throwing.
 */
#include "platform/file_read.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Going through u8string marks the bytes as UTF-8; Windows would take a plain string in its own
// code page.
fs::path ToPath(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

}  // namespace

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(ToPath(path), ec);
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t n = fs::file_size(ToPath(path), ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(ToPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> bytes;
  char buf[65536];
  // The last, short block makes read fail while gcount is still positive: 70000 bytes arrive as
  // 65536 and then 4464.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + in.gcount());
    if (!in) break;
  }
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

}  // namespace plat

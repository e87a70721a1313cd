/*
 * Writes a temporary file beside the target and renames it into place. In process 812 the first
 * call for a.bin uses a.bin.tmp812_0; sharing the directory keeps the rename within one file
 * system.
 */
#include "platform/file_replace.h"

#include <atomic>
#include <string>

#include "platform/file_replace_system.h"

namespace plat {
namespace {

std::atomic<unsigned> g_serial{0};

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(file_replace::ProcessId()) + "_" + std::to_string(g_serial.fetch_add(1));
  if (!file_replace::WriteNewFile(temp, bytes)) return false;
  if (file_replace::RenameOver(temp, path)) return true;
  file_replace::RemoveFile(temp);
  return false;
}

}  // namespace plat

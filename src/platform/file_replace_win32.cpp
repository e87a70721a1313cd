/*
 * Saves through a temporary file in the target's directory: written, flushed, closed, then moved
 * over the target, and deleted when a step fails.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/file_replace.h"

namespace plat {
namespace {

std::atomic<unsigned> g_serial{0};

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile counts in a DWORD, so a size_t length goes in pieces of at most 1 MiB: 2.5 MiB
    // takes 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

// MoveFileExW with MOVEFILE_REPLACE_EXISTING: a plain rename fails on Windows
// when the target exists.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(g_serial.fetch_add(1));
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  // The handle is closed even after a failed write; it shares nothing, so neither the move nor the
  // delete could succeed while it is open.
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace plat

/*
 * Supplies the Windows steps of a file replacement: exclusive creation, writing in pieces, flush,
 * close and rename.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file_replace_system.h"

namespace plat::file_replace {
namespace {

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so each call gets at most 1 MiB; 2.5 MiB needs at least
    // three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

std::uint32_t ProcessId() { return GetCurrentProcessId(); }

bool WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  // The handle is closed even after a failure, and before the removal, because a file opened
  // without sharing cannot be deleted.
  ok = CloseHandle(file) && ok;
  if (!ok) RemoveFile(path);
  return ok;
}

// A plain rename fails on Windows when the target exists.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through makes the call return only after the move has reached the disk.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void RemoveFile(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }

}  // namespace plat::file_replace

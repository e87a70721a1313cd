/*
 * Supplies the POSIX steps of a file replacement: exclusive creation, complete writing, fsync,
 * close and rename.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_replace_system.h"

namespace plat::file_replace {
namespace {

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal can interrupt the call before any byte is written, so it is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // O_EXCL refuses an existing name, so the removal below only concerns a file created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the expression so that it also runs after a failed write or fsync.
  ok = ::close(fd) == 0 && ok;
  if (!ok) RemoveFile(path);
  return ok;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace plat::file_replace

#pragma once
#include <string>
#include <string_view>
#include <vector>

// What the drive, directory and file lists read of the disk. Paths are UTF-8.
namespace forms {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Roots of the drives ("C:\" on Windows, "/" elsewhere).
  virtual std::vector<std::string> Drives() = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual bool DirectoryExists(const std::string& dir) = 0;
  // Names only, sorted without regard to case; an unreadable directory has none.
  virtual std::vector<std::string> SubDirectories(const std::string& dir) = 0;
  virtual std::vector<std::string> Files(const std::string& dir) = 0;
};

// The real disk unless a test installed another.
FileSystem& CurrentFileSystem();
void InstallFileSystem(FileSystem* fs);

// The drive roots of this system (one file per platform).
std::vector<std::string> SystemDrives();

// The directory, the platform's separator, then the name.
std::string JoinPath(const std::string& dir, const std::string& name);
// Absolute, normalised, without a trailing separator except at a root.
std::string NormalizeDirectory(const std::string& dir);
// The root of a path's drive.
std::string DriveOf(const std::string& path);
// Wildcards * and ?, without regard to case; several masks split by ';'.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace forms

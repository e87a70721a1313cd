#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Plain files read whole. Paths are UTF-8.
namespace plat {

// A regular file exists at the path (a directory does not count).
bool FileExists(const std::string& path);
// Its size in bytes, when it can be read.
std::optional<std::uint64_t> FileSize(const std::string& path);
// The whole content; throws std::runtime_error when the file cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

}  // namespace plat

#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

namespace plat {

// Writes `bytes` to a new file in the directory of `path` and renames it over
// `path` only once fully written and flushed, so a failure at any step leaves
// a previous file at `path` as it was. The temporary name is unique per process
// and call, so two processes saving side by side cannot mix their files.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace plat

#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

// What each system provides for ReplaceFileContents.
namespace plat::file_replace {

std::uint32_t ProcessId();
// Creates `path`, which must not exist yet, writes `bytes` into it and flushes
// and closes it. On a failure once it was created the file is removed again;
// one that could not be created is not touched (it may be another's).
bool WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Renames `from` over `to`, which may exist.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
void RemoveFile(const std::filesystem::path& path);

}  // namespace plat::file_replace

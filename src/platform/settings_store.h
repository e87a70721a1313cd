#pragma once
#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/component_stream.h"

// A settings file: component images back to back.
namespace forms {

// Files beyond this size are read only this far: a settings file is a few
// kilobytes, and a stray large file must not be loaded whole.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// The images from the start of the file, in order, up to maxImages; reading
// stops at the first image that fails, keeping those before it. A missing or
// unreadable file gives none.
std::vector<ComponentImage> ReadImages(const std::filesystem::path& path, std::size_t maxImages);

// Replaces the file with these images. Nothing is touched unless every image
// could be written out; any failure leaves the previous file as it was.
bool WriteImages(const std::filesystem::path& path, std::span<const ComponentImage> images);

}  // namespace forms

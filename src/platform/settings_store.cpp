/*
 * Moves component images between a settings file and memory. Reading collects the file in chunks
 * up to the size cap, then parses images off the buffer; writing serialises them all into one
 * buffer before the file replacement begins.
 */
#include "platform/settings_store.h"

#include <algorithm>
#include <fstream>

#include "platform/file_replace.h"

namespace forms {

std::vector<ComponentImage> ReadImages(const std::filesystem::path& path, std::size_t maxImages) {
  std::vector<ComponentImage> images;
  std::ifstream in(path, std::ios::binary);
  if (!in) return images;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (in && bytes.size() < kMaxSettingsFileBytes) {
    const std::size_t start = bytes.size();
    bytes.resize(start + std::min(kChunk, kMaxSettingsFileBytes - start));
    in.read(reinterpret_cast<char*>(bytes.data() + start), static_cast<std::streamsize>(bytes.size() - start));
    // A short or failed read leaves the tail unfilled, so the buffer shrinks to the bytes that
    // arrived.
    bytes.resize(start + static_cast<std::size_t>(in.gcount()));
  }
  std::size_t pos = 0;
  while (images.size() < maxImages) {
    auto image = ReadImage(bytes, pos);
    if (!image) break;
    images.push_back(std::move(*image));
  }
  return images;
}

bool WriteImages(const std::filesystem::path& path, std::span<const ComponentImage> images) {
  std::vector<std::uint8_t> bytes;
  for (const ComponentImage& image : images) {
    if (!WriteImage(image, bytes)) return false;
  }
  return plat::ReplaceFileContents(path, bytes);
}

}  // namespace forms

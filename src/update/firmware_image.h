#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace update {

// The selected file, read whole and unparsed, with a read position.
struct FirmwareImage {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;

  std::size_t Size() const { return bytes.size(); }
  // Up to n bytes from the position on; the position moves past them.
  std::size_t Read(std::uint8_t* out, std::size_t n) {
    const std::size_t from = std::min(position, bytes.size());
    const std::size_t k = std::min(n, bytes.size() - from);
    if (k != 0) std::memcpy(out, bytes.data() + from, k);
    position = from + k;
    return k;
  }
  void Release() {
    bytes.clear();
    bytes.shrink_to_fit();
    position = 0;
  }
};

}  // namespace update

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/component_stream.h"

// libFuzzer entry: reads images back to back; whatever is read must write again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::size_t pos = 0;
  while (auto image = forms::ReadImage(input, pos)) {
    std::vector<std::uint8_t> out;
    if (!forms::WriteImage(*image, out)) std::abort();
  }
  return 0;
}

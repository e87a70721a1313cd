#include "update/update_commands.h"

namespace update {

common::ReceiverCommand MakeUpdateEnable(std::uint8_t serialByte) {
  return common::MakeCommand({common::UpdateEnable, serialByte, 0x00, 0x00}, 2);
}

common::ReceiverCommand MakeUpdateClear(std::uint32_t bytes) {
  return common::MakeCommand({common::UpdateClear, static_cast<std::uint8_t>(bytes),
                              static_cast<std::uint8_t>(bytes >> 8), static_cast<std::uint8_t>(bytes >> 16)},
                             2);
}

common::ReceiverCommand MakeUpdateData(std::uint32_t blockNumber, const std::uint8_t (&block)[kBlockBytes]) {
  common::ReceiverCommand c;
  c.reserve(2 + kBlockBytes + 1);
  c.push_back(static_cast<char>(common::UpdateData));
  c.push_back(static_cast<char>(BlockByte(blockNumber)));
  for (std::uint8_t b : block) c.push_back(static_cast<char>(b));
  c.push_back(0);
  return c;
}

}  // namespace update

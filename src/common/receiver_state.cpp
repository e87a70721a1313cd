#include "common/receiver_state.h"

namespace common {

// Where the locks cannot be set up at compile time (mingw), the record is set
// up with the module's other load-time objects: none of them uses it.
ReceiverState State;
// Plain bytes with no lock of their own, unlike the cells around them; the array takes 8 x 1 MiB
// of static memory.
alignas(4096) std::uint8_t USBRing[kUSBRingSlots][kUSBRingBufferBytes];

}  // namespace common

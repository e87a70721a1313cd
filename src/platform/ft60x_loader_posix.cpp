#include "platform/ft60x.h"

namespace ft60x {

// No bridge library natively: tests install the simulated one.
const Api& DefaultBridge() { return MissingBridge(); }

}  // namespace ft60x

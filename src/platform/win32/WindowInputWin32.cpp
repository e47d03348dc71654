#include "platform/WindowInput.h"

namespace zentrova::platform {

// Taking input again clears an extended window style, which keeps no size.
void takePointerEverywhere(std::uintptr_t) {}

}  // namespace zentrova::platform

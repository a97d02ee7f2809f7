#include "ui/UsbAccessPlatform.h"

namespace hezhang::platform {

bool usbAccessNeedsPermission() {
    // A phone the driver sees is open to every user; a missing driver is the bus hint's case.
    return false;
}

} // namespace hezhang::platform

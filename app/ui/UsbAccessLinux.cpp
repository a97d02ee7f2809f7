/*
 * Answers yes without looking at the phone, rules or groups.
 */
#include "ui/UsbAccessPlatform.h"

namespace hezhang::platform {

bool usbAccessNeedsPermission() {
    return true;
}

} // namespace hezhang::platform

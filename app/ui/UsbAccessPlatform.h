#pragma once

namespace hezhang::platform {

// Whether this PC's own device permissions can keep adb from a phone it lists ("no
// permissions": a udev rule, the plugdev group). UsbAccessLinux.cpp and UsbAccessWindows.cpp
// each answer; the build picks one.
bool usbAccessNeedsPermission();

} // namespace hezhang::platform

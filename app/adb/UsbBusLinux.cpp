// This computer's USB bus on Linux: the sysfs device folders.
#include "adb/UsbBus.h"

namespace hezhang {

// On Linux adb lists a phone it cannot open, so the driver and other-program rungs never apply.
const bool kSystemHasWindowsRungs = false;

QList<UsbBusDevice> scanSystemUsbBus() {
    QString root = qEnvironmentVariable("HEZHANG_USB_SYSFS");
    if (root.isEmpty()) {
        root = QStringLiteral("/sys/bus/usb/devices");
    }
    return readSysfsUsbDevices(root);
}

} // namespace hezhang

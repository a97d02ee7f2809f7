#pragma once

#include "adb/OffThread.h"
#include "adb/PhoneBrand.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

namespace hezhang {

// A read-only look at the USB bus, for when adb lists no phone: is a phone plugged in at all,
// and what keeps adb from seeing it. Only vendor ids and interface classes are read; serial
// numbers never are.

// One interface of a USB device: class, subclass and protocol.
struct UsbInterfaceClass {
    int cls = 0;
    int subClass = 0;
    int protocol = 0;

    friend bool operator==(const UsbInterfaceClass&, const UsbInterfaceClass&) = default;
};

inline constexpr UsbInterfaceClass kAdbInterface{0xff, 0x42, 0x01};
// HarmonyOS NEXT's debugging interface, which adb cannot use.
inline constexpr UsbInterfaceClass kHdcInterface{0xff, 0x50, 0x01};

struct UsbBusDevice {
    quint16 vendorId = 0;
    QList<UsbInterfaceClass> interfaces;
    // Windows: its adb interface has no working driver (missing, or a problem code).
    bool adbDriverProblem = false;

    bool has(const UsbInterfaceClass& wanted) const { return interfaces.contains(wanted); }
    friend bool operator==(const UsbBusDevice&, const UsbBusDevice&) = default;
};

// The rung of the ladder a phone is stuck on while adb lists nothing.
enum class ConnectionHintKind {
    debuggingOff,  // a phone without an adb interface: USB debugging is off
    driverMissing, // Windows: an adb interface without a working driver
    harmonyNext,   // an hdc interface and no adb interface
    otherProgram,  // Windows: an adb interface that our adb does not list
};

QString hintKindName(ConnectionHintKind kind); // "debuggingOff", ...

struct ConnectionHint {
    ConnectionHintKind kind = ConnectionHintKind::debuggingOff;
    std::optional<PhoneBrand> brand; // from the vendor id; none for an unknown vendor
    // otherProgram: the program holding adb's port ("path（进程 PID）", masked), when known.
    std::optional<QString> portHolder;

    friend bool operator==(const ConnectionHint&, const ConnectionHint&) = default;
};

// The tutorial's brand for a phone maker's USB vendor id; none for every other vendor.
std::optional<PhoneBrand> phoneVendorBrand(quint16 vendorId);

// The ladder, first rung that holds. `windowsRungs`: the driver and other-program rungs, which
// only Windows can tell apart (on Linux adb lists a phone it cannot open, so an adb interface
// there never leaves the listing empty for a reason the bus could name).
std::optional<ConnectionHint> connectionHintFor(const QList<UsbBusDevice>& devices,
                                                bool windowsRungs);

// Linux: the devices of a folder laid out like /sys/bus/usb/devices ("1-2" with idVendor,
// "1-2:1.0" with bInterfaceClass, bInterfaceSubClass, bInterfaceProtocol; all hexadecimal).
// Unreadable or malformed entries are skipped.
QList<UsbBusDevice> readSysfsUsbDevices(const QString& root);

// Windows: one present device node as the setup API describes it.
struct WindowsUsbNode {
    QStringList hardwareIds;   // "USB\VID_2717&PID_FF48&REV_0223", ...
    QStringList compatibleIds; // "USB\Class_ff&SubClass_42&Prot_01", ...
    quint32 problemCode = 0;   // 0: the node works

    friend bool operator==(const WindowsUsbNode&, const WindowsUsbNode&) = default;
};

// The nodes grouped into devices by vendor and product id (an interface node of a composite
// device joins its parent), in the order of their first node.
QList<UsbBusDevice> usbDevicesFromWindowsNodes(const QList<WindowsUsbNode>& nodes);

// Windows only (UsbBusWindows.cpp): the present USB device nodes. Blocking.
QList<WindowsUsbNode> enumerateWindowsUsbNodes();

// This computer's bus: the sysfs folder (HEZHANG_USB_SYSFS, else /sys/bus/usb/devices) on
// Linux, the setup API on Windows. Blocking; may take tens of milliseconds on Windows.
// UsbBusLinux.cpp and UsbBusWindows.cpp each define it and the flag below.
QList<UsbBusDevice> scanSystemUsbBus();

// Whether this system's bus can tell the Windows-only rungs apart.
extern const bool kSystemHasWindowsRungs;

// How the bus is read (blocking), with the mark that keeps one read of it in flight: copies
// share the mark.
class UsbBusScan {
public:
    template <typename Read,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<Read>, UsbBusScan> &&
                                          std::is_invocable_r_v<QList<UsbBusDevice>, Read&>>>
    UsbBusScan(Read read) : m_read(std::move(read)) {}

private:
    friend QCoro::Task<QList<UsbBusDevice>> scanOffThread(UsbBusScan scan,
                                                          std::chrono::milliseconds limit);
    std::function<QList<UsbBusDevice>()> m_read;
    InFlight m_inFlight;
};

// Reads the bus off the UI thread and resumes on the calling (event-loop) thread. A scan that
// has not finished within `limit` counts as an empty bus and ends on its own later; while it
// runs, another scan through the same UsbBusScan (or a copy) is not started and counts as an
// empty bus too.
QCoro::Task<QList<UsbBusDevice>> scanOffThread(UsbBusScan scan, std::chrono::milliseconds limit);

} // namespace hezhang

/*
 * Turns raw USB listings into one short hint about why adb shows no phone. Two readers, one for a
 * sysfs folder and one for Windows device nodes, build the same list of vendor ids and interface
 * triples. The hint is then chosen from the whole list, not device by device, by testing for an
 * adb interface, then an hdc interface, then a phone maker's vendor id. The awaitable scan runs
 * whichever reader it was given and passes on an empty list when no result came back.
 */
#include "adb/UsbBus.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace hezhang {

namespace {

// Enough for any real bus; a larger folder is not a USB bus.
constexpr qsizetype kMaxSysfsEntries = 4096;
constexpr qsizetype kMaxWindowsNodes = 4096;

// Phone makers' USB vendor ids, as registered for adb access (Debian's
// android-sdk-platform-tools-common udev rules list all but vivo's). Honor's phones of the
// Huawei years use Huawei's id, whose tutorial steps are the same.
struct VendorBrand {
    quint16 vendorId;
    PhoneBrand brand;
};
// A row with PhoneBrand::other still marks a phone maker: connectionHintFor asks only whether the
// lookup found a row, not which brand it gave.
constexpr VendorBrand kPhoneVendors[] = {
    {0x18d1, PhoneBrand::other},   // Google
    {0x04e8, PhoneBrand::samsung}, // Samsung
    {0x2717, PhoneBrand::xiaomi},  // Xiaomi
    {0x12d1, PhoneBrand::huawei},  // Huawei
    {0x22d9, PhoneBrand::oppo},    // OPPO
    {0x2a70, PhoneBrand::oppo},    // OnePlus: the tutorial files it under "OPPO / 一加"
    {0x2d95, PhoneBrand::vivo},    // vivo
};

// Storage, hubs and input devices of the same makers (a Samsung SSD, a Google security key)
// are no phones; a phone always offers something else, or nothing while unconfigured.
bool looksLikePhone(const UsbBusDevice& device) {
    if (device.interfaces.isEmpty()) {
        return true;
    }
    for (const UsbInterfaceClass& i : device.interfaces) {
        // One interface outside these classes is enough: a device with 0x08 and 0xff passes at
        // 0xff, one with only 0x08 does not.
        if (i.cls != 0x08 && i.cls != 0x09 && i.cls != 0x03) {
            return true;
        }
    }
    return false;
}

// The digit limit also bounds the value, so callers can narrow it: four digits give at most
// 0xffff, which fits a quint16. Trimming drops the line end, so "18d1\n" passes as four digits and
// yields 6353.
std::optional<int> hexValue(const QByteArray& text, int maxDigits) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maxDigits) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 16);
    if (!ok || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> readHexFile(const QString& path, int maxDigits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Sixteen bytes hold the longest accepted value and its line end, and an unexpectedly large
    // file is not read whole. A failed read gives empty text, hence none.
    return hexValue(file.read(16), maxDigits);
}

} // namespace

QString hintKindName(ConnectionHintKind kind) {
    switch (kind) {
    case ConnectionHintKind::debuggingOff:
        return QStringLiteral("debuggingOff");
    case ConnectionHintKind::driverMissing:
        return QStringLiteral("driverMissing");
    case ConnectionHintKind::harmonyNext:
        return QStringLiteral("harmonyNext");
    // Leaves the switch for the final return, which also answers for a value outside the enum.
    case ConnectionHintKind::otherProgram:
        break;
    }
    return QStringLiteral("otherProgram");
}

std::optional<PhoneBrand> phoneVendorBrand(quint16 vendorId) {
    for (const VendorBrand& v : kPhoneVendors) {
        if (v.vendorId == vendorId) {
            return v.brand;
        }
    }
    return std::nullopt;
}

std::optional<ConnectionHint> connectionHintFor(const QList<UsbBusDevice>& devices,
                                                bool windowsRungs) {
    // Gives the earliest match in list order as a pointer into `devices`, valid because the list
    // does not change during the call.
    const auto first = [&devices](auto&& test) -> const UsbBusDevice* {
        for (const UsbBusDevice& d : devices) {
            if (test(d)) {
                return &d;
            }
        }
        return nullptr;
    };
    const auto hint = [](ConnectionHintKind kind, const UsbBusDevice& d) {
        return ConnectionHint{kind, phoneVendorBrand(d.vendorId), std::nullopt};
    };

    if (const UsbBusDevice* adb =
            first([](const UsbBusDevice& d) { return d.has(kAdbInterface); })) {
        // An adb interface on any device ends the ladder here, even if another device would match
        // a later rung.
        if (!windowsRungs) {
            return std::nullopt;
        }
        // A faulty driver wins over otherProgram wherever it stands in the list, and the hint then
        // carries that device's brand, not the first adb device's.
        if (const UsbBusDevice* broken = first(
                [](const UsbBusDevice& d) { return d.has(kAdbInterface) && d.adbDriverProblem; })) {
            return hint(ConnectionHintKind::driverMissing, *broken);
        }
        return hint(ConnectionHintKind::otherProgram, *adb);
    }
    if (const UsbBusDevice* hdc =
            first([](const UsbBusDevice& d) { return d.has(kHdcInterface); })) {
        return hint(ConnectionHintKind::harmonyNext, *hdc);
    }
    // No interface identifies the phone on this rung, so both the vendor id and the interface
    // classes have to speak for it.
    if (const UsbBusDevice* phone = first([](const UsbBusDevice& d) {
            return phoneVendorBrand(d.vendorId).has_value() && looksLikePhone(d);
        })) {
        return hint(ConnectionHintKind::debuggingOff, *phone);
    }
    return std::nullopt;
}

QList<UsbBusDevice> readSysfsUsbDevices(const QString& root) {
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QList<UsbBusDevice> devices;
    QHash<QString, qsizetype> byName;
    const QString base = root + QLatin1Char('/');
    qsizetype seen = 0;
    // Devices first ("1-2", "usb1"), then their interfaces ("1-2:1.0").
    for (const QString& name : names) {
        if (++seen > kMaxSysfsEntries) {
            break;
        }
        if (name.contains(QLatin1Char(':'))) {
            continue;
        }
        const std::optional<int> vendor = readHexFile(base + name + QStringLiteral("/idVendor"), 4);
        if (!vendor) {
            continue;
        }
        // Stores an index, not a pointer, because later appends may move the list's elements.
        byName.insert(name, devices.size());
        devices.append(UsbBusDevice{quint16(*vendor), {}, false});
    }
    // Restarted so that both passes cover the same leading names.
    seen = 0;
    for (const QString& name : names) {
        if (++seen > kMaxSysfsEntries) {
            break;
        }
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            continue;
        }
        const auto owner = byName.constFind(name.left(colon));
        // The part before the colon must be a device from the first pass. A root hub's "1-0:1.0"
        // finds no "1-0", since the hub itself is listed as "usb1".
        if (owner == byName.constEnd()) {
            continue;
        }
        const QString dir = base + name + QLatin1Char('/');
        const auto cls = readHexFile(dir + QStringLiteral("bInterfaceClass"), 2);
        const auto sub = readHexFile(dir + QStringLiteral("bInterfaceSubClass"), 2);
        const auto protocol = readHexFile(dir + QStringLiteral("bInterfaceProtocol"), 2);
        if (cls && sub && protocol) {
            devices[*owner].interfaces.append(UsbInterfaceClass{*cls, *sub, *protocol});
        }
    }
    return devices;
}

QList<UsbBusDevice> usbDevicesFromWindowsNodes(const QList<WindowsUsbNode>& nodes) {
    // Ids with further parts match too: "USB\VID_2717&PID_FF48&REV_0223" yields 2717 and FF48.
    static const QRegularExpression deviceId(
        QStringLiteral(R"(^USB\\VID_([0-9A-F]{4})&PID_([0-9A-F]{4})(?:&|$))"),
        QRegularExpression::CaseInsensitiveOption);
    // Anchored at both ends, so a shorter id that names only the class, or class and subclass, is
    // passed over.
    static const QRegularExpression classId(
        QStringLiteral(R"(^USB\\Class_([0-9A-F]{2})&SubClass_([0-9A-F]{2})&Prot_([0-9A-F]{2})$)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<UsbBusDevice> devices;
    QHash<QString, qsizetype> byId;
    qsizetype seen = 0;
    for (const WindowsUsbNode& node : nodes) {
        if (++seen > kMaxWindowsNodes) {
            break;
        }
        QRegularExpressionMatch id;
        for (const QString& h : node.hardwareIds) {
            id = deviceId.match(h);
            if (id.hasMatch()) {
                break;
            }
        }
        if (!id.hasMatch()) {
            continue; // root hubs and host controllers
        }
        // Upper case, because the pattern ignores case and two spellings of one id must meet in
        // one entry.
        const QString key = (id.captured(1) + QLatin1Char('&') + id.captured(2)).toUpper();
        auto at = byId.constFind(key);
        if (at == byId.constEnd()) {
            at = byId.insert(key, devices.size());
            devices.append(UsbBusDevice{quint16(id.captured(1).toUInt(nullptr, 16)), {}, false});
        }
        UsbBusDevice& device = devices[*at];
        for (const QString& c : node.compatibleIds) {
            const QRegularExpressionMatch m = classId.match(c);
            if (!m.hasMatch()) {
                continue;
            }
            const UsbInterfaceClass interface {
                m.captured(1).toInt(nullptr, 16), m.captured(2).toInt(nullptr, 16),
                    m.captured(3).toInt(nullptr, 16)
            };
            if (!device.has(interface)) {
                device.interfaces.append(interface);
            }
            // Checked even when the interface was already known, so a later node with a problem
            // still sets the flag; nothing clears it again.
            if (interface == kAdbInterface && node.problemCode != 0) {
                device.adbDriverProblem = true;
            }
            break; // the most specific id comes first
        }
    }
    return devices;
}

// `scan` is taken by value so that it lives in the coroutine's frame across the wait. Moving
// m_read out empties only this copy, while the in-flight mark stays shared with the others.
QCoro::Task<QList<UsbBusDevice>> scanOffThread(UsbBusScan scan, std::chrono::milliseconds limit) {
    std::optional<QList<UsbBusDevice>> devices =
        co_await offThread(std::move(scan.m_read), limit, scan.m_inFlight);
    co_return devices.value_or(QList<UsbBusDevice>()); // a failed look at the bus shows nothing
}

} // namespace hezhang

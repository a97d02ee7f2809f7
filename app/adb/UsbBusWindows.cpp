// The present USB device nodes from the setup API: hardware and compatible ids and the node's
// problem code. The device instance id, which holds the serial number, is never read.
#include "adb/UsbBus.h"

#include <windows.h>
// windows.h first: the setup headers need its types.
#include <cfgmgr32.h>
#include <setupapi.h>

#include <vector>

namespace hezhang {

namespace {

constexpr DWORD kMaxNodes = 4096;
constexpr DWORD kMaxPropertyBytes = 64 * 1024;

QStringList multiString(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
    DWORD type = 0;
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, nullptr, 0, &size);
    if (size == 0 || size > kMaxPropertyBytes) {
        return {};
    }
    // Two spare characters: the list always ends in two NULs, even if the value does not.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type,
                                           reinterpret_cast<PBYTE>(buffer.data()), size, nullptr) ||
        type != REG_MULTI_SZ) {
        return {};
    }
    QStringList items;
    const wchar_t* at = buffer.data();
    const wchar_t* end = buffer.data() + buffer.size();
    while (at < end && *at != L'\0') {
        const wchar_t* stop = at;
        while (stop < end && *stop != L'\0') {
            ++stop;
        }
        items.append(QString::fromWCharArray(at, stop - at));
        at = stop + 1;
    }
    return items;
}

} // namespace

QList<WindowsUsbNode> enumerateWindowsUsbNodes() {
    QList<WindowsUsbNode> nodes;
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return nodes;
    }
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    for (DWORD index = 0; index < kMaxNodes && SetupDiEnumDeviceInfo(set, index, &info); ++index) {
        WindowsUsbNode node;
        node.hardwareIds = multiString(set, info, SPDRP_HARDWAREID);
        node.compatibleIds = multiString(set, info, SPDRP_COMPATIBLEIDS);
        ULONG status = 0;
        ULONG problem = 0;
        if (CM_Get_DevNode_Status(&status, &problem, info.DevInst, 0) == CR_SUCCESS &&
            (status & DN_HAS_PROBLEM) != 0) {
            node.problemCode = problem != 0 ? quint32(problem) : quint32(CM_PROB_FAILED_INSTALL);
        }
        nodes.append(node);
    }
    SetupDiDestroyDeviceInfoList(set);
    return nodes;
}

const bool kSystemHasWindowsRungs = true;

QList<UsbBusDevice> scanSystemUsbBus() {
    return usbDevicesFromWindowsNodes(enumerateWindowsUsbNodes());
}

} // namespace hezhang

#include "core/HostSystemPlatform.h"

#include <QSysInfo>

namespace hezhang::platform {

QString hostSystemDescription() {
    // The distribution from os-release; the kernel tells support what drives the USB port.
    return QSysInfo::prettyProductName() + QStringLiteral("，内核 ") + QSysInfo::kernelVersion();
}

} // namespace hezhang::platform

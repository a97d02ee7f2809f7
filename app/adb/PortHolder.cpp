// The adb server's port, which the port-holder lookup and the server probe both ask about. Who
// holds it is the system's to say: PortHolderLinux.cpp and PortHolderWindows.cpp.
#include "adb/PortHolder.h"

#include "adb/ParsingText.h"

namespace hezhang {

namespace {

constexpr quint16 kDefaultAdbServerPort = 5037;

} // namespace

quint16 adbServerPort() {
    const QString text = qEnvironmentVariable("ANDROID_ADB_SERVER_PORT").trimmed();
    const std::optional<qint64> port = text.size() <= 5 ? parsing::decimal(text) : std::nullopt;
    if (port && *port > 0 && *port <= 65535) {
        return quint16(*port);
    }
    return kDefaultAdbServerPort;
}

namespace detail {

QByteArray adbVersionRequest() {
    const QByteArray service = QByteArrayLiteral("host:version");
    return QByteArray::number(service.size(), 16).rightJustified(4, '0') + service;
}

bool isAdbStatus(const QByteArray& reply) {
    return reply == QByteArrayLiteral("OKAY") || reply == QByteArrayLiteral("FAIL");
}

} // namespace detail

} // namespace hezhang

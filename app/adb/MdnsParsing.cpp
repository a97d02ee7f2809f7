/*
 * Turns adb's mDNS listing into service records and looks them up. parseMdnsServices() hands each
 * line to parseServiceLine(), which yields a record or nothing, so a malformed line does not
 * affect the others. The records can then be searched by type and instance, and endpoint() joins
 * host and port again.
 */
#include "adb/MdnsParsing.h"

#include "adb/ParsingText.h"
#include "adb/WirelessPairing.h"

namespace hezhang {

QString MdnsService::endpoint() const {
    // A colon in the host means IPv6, which needs brackets to keep its own colons apart from the
    // one before the port.
    return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                           : QStringLiteral("%1:%2").arg(host).arg(port);
}

namespace {

std::optional<MdnsService> parseServiceLine(const QString& line) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 3 || fields[0].trimmed().isEmpty()) {
        return std::nullopt;
    }
    QString type = fields[1].trimmed();
    // Dropped before the suffix test below, which a type ending in "._tcp." would fail.
    if (type.endsWith(QLatin1Char('.'))) {
        type.chop(1);
    }
    if (!type.startsWith(QLatin1Char('_')) || !type.endsWith(QLatin1String("._tcp"))) {
        return std::nullopt;
    }
    const QString address = fields[2].trimmed();
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    // Rejects both a missing colon (-1) and an empty host (0).
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = address.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    const std::optional<QString> literal = normalisedIpLiteral(host);
    const std::optional<qint64> port = parsing::decimal(QStringView(address).mid(colon + 1));
    if (!literal || !port || *port < 1 || *port > 65535) {
        return std::nullopt;
    }
    // The instance keeps its own spaces; only the line's frame is trimmed.
    return MdnsService{fields[0], type, *literal, quint16(*port)};
}

} // namespace

QList<MdnsService> parseMdnsServices(const QString& output) {
    QList<MdnsService> services;
    for (QString line : parsing::splitLines(output)) {
        while (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (std::optional<MdnsService> service = parseServiceLine(line)) {
            services.append(*service);
        }
    }
    return services;
}

std::optional<MdnsService> findMdnsService(const QList<MdnsService>& services,
                                           QLatin1StringView type, const QString& instance) {
    // The first match in list order wins, and the comparison is case-sensitive.
    for (const MdnsService& service : services) {
        if (service.type == type && service.instance == instance) {
            return service;
        }
    }
    return std::nullopt;
}

bool mdnsDiscoveryWorks(const QString& checkOutput) {
    return checkOutput.contains(QLatin1String("mdns daemon version"));
}

} // namespace hezhang

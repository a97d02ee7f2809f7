// The phone link's records and its one failure type. adb's and the phone's English words are
// read here and nowhere else: each failure learns its kinds once, when it is made, and the
// layers above decide on kinds only.
#include "adb/AdbCommand.h"

#include <initializer_list>

namespace hezhang {

namespace {

bool containsAny(const QString& lower, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (lower.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

// adb's own words when its server cannot keep its keys: it creates `.android` in the home
// folder first thing ("Cannot mkdir '/home/zoe/.android': Permission denied").
bool namesUnusableHome(const QString& lower) {
    const qsizetype at = lower.indexOf(QLatin1String("cannot mkdir '"));
    return at >= 0 && lower.indexOf(QLatin1String(".android'"), at) >= 0;
}

// adb's own words when its server cannot open its log in the temporary folder ("cannot open
// /tmp/zoe/adb.1000.log: No such file or directory").
bool namesUnusableTemp(const QString& lower) {
    const qsizetype at = lower.indexOf(QLatin1String("cannot open "));
    if (at < 0) {
        return false;
    }
    const qsizetype log = lower.indexOf(QLatin1String("adb."), at);
    return log >= 0 && lower.indexOf(QLatin1String(".log"), log) >= 0;
}

// adb's own words when its server cannot be reached or started: another adb of a different
// version, a port taken by someone else, a server that answers nonsense. Windows prints the
// socket errors in the user's language, so only their numbers are matched.
bool namesServerTrouble(const QString& lower) {
    return containsAny(lower,
                       {"doesn't match this client", "smartsocket", "cannot bind",
                        "failed to start daemon", "cannot connect to daemon", "protocol fault",
                        "could not read ok from adb server", "(10048)", "(10013)"});
}

// The phone is gone: "error: closed" when the link died as the command was opened, or a
// device offline, not found or closed.
bool namesGonePhone(const QString& lower) {
    return lower.contains(QLatin1String("error: closed")) ||
           (lower.contains(QLatin1String("device")) &&
            containsAny(lower, {"offline", "not found", "closed"}));
}

// The phone's system refusing a grant or revoke to the shell user.
bool namesRefusal(const QString& lower) {
    return containsAny(lower,
                       {"securityexception", "not allowed", "grant_runtime_permissions",
                        "revoke_runtime_permissions", "does not have permission to access user"});
}

} // namespace

QString AdbCommandResult::combinedOutput() const {
    return (standardOutput + QLatin1Char('\n') + standardError).trimmed();
}

AdbException::AdbException(QString message, std::optional<AdbCommandResult> result, bool timedOut)
    : m_message(std::move(message)), m_result(std::move(result)), m_utf8(m_message.toUtf8()) {
    nameFromWords();
    if (timedOut) {
        m_kind = AdbFailureKind::timedOut;
    } else {
        // The first kind the words name, in the order of the kinds.
        for (int k = 0; k < int(AdbFailureKind::commandFailed); ++k) {
            if (names(AdbFailureKind(k))) {
                m_kind = AdbFailureKind(k);
                break;
            }
        }
    }
    m_named |= bit(m_kind);
}

AdbException::AdbException(AdbFailureKind kind, QString message,
                           std::optional<AdbCommandResult> result)
    : m_message(std::move(message)), m_result(std::move(result)), m_kind(kind),
      m_utf8(m_message.toUtf8()) {
    nameFromWords();
    m_named |= bit(m_kind);
}

void AdbException::nameFromWords() {
    const QString output = m_result ? m_result->combinedOutput() : QString();
    // Each question reads its own text: the answer (the output when there is a result, else
    // the message), the message before the output for the phone's consent, and the output
    // before the message for a passing drop.
    const QString answer = (m_result ? output : m_message).toLower();
    const QString consent = (m_message + QLatin1Char('\n') + output).toLower();
    const QString drop = (output + QLatin1Char('\n') + m_message).toLower();
    const auto name = [this](AdbFailureKind kind, bool named) {
        if (named) {
            m_named |= bit(kind);
        }
    };
    name(AdbFailureKind::homeUnusable, namesUnusableHome(answer));
    name(AdbFailureKind::tempUnusable, namesUnusableTemp(answer));
    name(AdbFailureKind::serverFailed, namesServerTrouble(answer));
    name(AdbFailureKind::unauthorized,
         containsAny(consent, {"device unauthorized", "unauthorized device"}));
    name(AdbFailureKind::packageUnknown, containsAny(answer, {"unknown package", "no uid for"}));
    name(AdbFailureKind::permissionNotRequested,
         answer.contains(QLatin1String("has not requested permission")));
    name(AdbFailureKind::lostLink, namesGonePhone(answer));
    name(AdbFailureKind::linkDropped, namesLostLink(drop) ||
                                          drop.contains(QLatin1String("transport error")) ||
                                          (drop.contains(QLatin1String("device '")) &&
                                           drop.contains(QLatin1String("' not found"))));
    name(AdbFailureKind::phoneRefused, namesRefusal(answer));
}

AdbException AdbException::timeout(QString message, AdbCommandResult result,
                                   std::chrono::milliseconds limit) {
    AdbException e(AdbFailureKind::timedOut, std::move(message), std::move(result));
    e.m_timeLimit = limit;
    return e;
}

bool namesLostLink(const QString& text) {
    return containsAny(text.toLower(),
                       {"device offline", "device not found", "no devices/emulators found",
                        "connection closed", "error: closed"});
}

AdbFailureKind errorKind(const std::exception& e) {
    if (const auto* link = dynamic_cast<const LinkError*>(&e)) {
        return link->kind();
    }
    return AdbFailureKind::startFailed;
}

QString errorText(const std::exception& e) {
    if (const auto* link = dynamic_cast<const LinkError*>(&e)) {
        return link->text();
    }
    return QString::fromLocal8Bit(e.what());
}

} // namespace hezhang

#pragma once

// For tests and benchmarks that drive whole programs: a private environment and adb server port,
// a private virtual display, and ending what they started. Qt Core only, header only.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hezhang::test {

// Asks the process to end, then kills it when it does not.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A loopback TCP port nobody listens on just now, or 0.
inline quint16 freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// The environment for one of our programs that must touch nothing of the user's: its home,
// temporary and runtime folders in `home`, the adb server on `adbPort`, the Chinese locale; the
// rest as this process has it (a fake adb finds its script there). An empty `display` runs it
// off screen, none runs it without a display.
inline QProcessEnvironment privateEnvironment(const QString& home, quint16 adbPort,
                                              const std::optional<QString>& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("ANDROID_ADB_SERVER_PORT"), QString::number(adbPort));
    env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (display.has_value() && display->isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else if (display.has_value()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), *display);
    }
    return env;
}

// Starts `xvfb` (the Xvfb program) on the first free display number. The display's name
// (":N"), or empty when it did not start. Without -noreset the server resets whenever its last
// client leaves (a test's polling xdotool), and a program connecting during a reset is refused.
inline QString startVirtualDisplay(QProcess& process, const QString& xvfb) {
    process.start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!process.waitForStarted(10000)) {
        return {};
    }
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(10000)) {
        out += process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    return ok ? QStringLiteral(":%1").arg(number) : QString();
}

} // namespace hezhang::test

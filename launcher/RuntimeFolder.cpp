#include "RuntimeFolder.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user that nobody else may enter, list or write to.
bool isPrivateFolder(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0777) == S_IRWXU;
}

bool isExistingFolder(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A value in a D-Bus address: bytes other than these are written as %XX.
QByteArray dbusEscaped(const QByteArray& value) {
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray escaped;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z') ||
            (byte != 0 && std::strchr("-_/.\\*", byte) != nullptr)) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return escaped;
}

} // namespace

RuntimeFolder RuntimeFolder::locate() {
    return locate(qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"));
}

RuntimeFolder RuntimeFolder::locate(const QByteArray& runtimeDir, const QByteArray& tempDir) {
    if (runtimeDir.startsWith('/')) {
        Descriptor folder(::open(runtimeDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0 && isPrivateFolder(folder.get())) {
            return RuntimeFolder(std::move(folder), runtimeDir);
        }
    }
    // Our own folder, named after the user's id (not their name). Whatever is found under that
    // name is used only when it is a real folder of this user closed to everyone else: a link,
    // or a folder another user made first, is never followed or entered.
    const QByteArray base = temporaryBase(tempDir);
    const QByteArray name = "hezhang_auto_assistant-runtime-" + QByteArray::number(::getuid());
    const Descriptor parent(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) {
        return {};
    }
    ::mkdirat(parent.get(), name.constData(), S_IRWXU);
    Descriptor folder(
        ::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return {};
    }
    // Closed to others but not fully open to this user (a strict umask): nobody else can have
    // been inside, so the owner's rights are simply completed.
    if ((info.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(folder.get(), S_IRWXU) != 0) {
        return {};
    }
    return RuntimeFolder(std::move(folder), (base == "/" ? QByteArray() : base) + '/' + name);
}

QByteArray RuntimeFolder::temporaryBase(const QByteArray& tempDir) {
    QByteArray base = tempDir;
    while (base.size() > 1 && base.endsWith('/')) {
        base.chop(1);
    }
    return base.startsWith('/') && isExistingFolder(base) ? base : QByteArrayLiteral("/tmp");
}

void RuntimeFolder::useForSession() const {
    if (!isValid()) {
        return;
    }
    if (qgetenv("XDG_RUNTIME_DIR") != m_path) {
        qputenv("XDG_RUNTIME_DIR", m_path);
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dbusEscaped(m_path + "/bus"));
    }
}

#pragma once

#include "Descriptor.h"

#include <QByteArray>

// The folder for this user's runtime files (the single-instance socket): $XDG_RUNTIME_DIR when
// it is a private folder of this user, else a private folder of the program's own in the
// temporary folder, created when missing. Either is checked (a folder, owned by this user,
// closed to everyone else) and held open, so that what was checked is what is used: in a shared
// /tmp another user may plant anything under a name we would pick.
class RuntimeFolder {
public:
    RuntimeFolder() = default; // none

    // From $XDG_RUNTIME_DIR and $TMPDIR.
    static RuntimeFolder locate();
    static RuntimeFolder locate(const QByteArray& runtimeDir, const QByteArray& tempDir);
    // Where the program's own folder goes: $TMPDIR when it names an existing folder by an
    // absolute path, else /tmp.
    static QByteArray temporaryBase(const QByteArray& tempDir);

    // False when no private folder could be had (the fallback's name is taken by something that
    // is not ours); then there is no single-instance socket.
    bool isValid() const { return m_fd.get() >= 0; }
    int fd() const { return m_fd.get(); }
    const QByteArray& path() const { return m_path; }

private:
    RuntimeFolder(Descriptor fd, QByteArray path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    Descriptor m_fd;
    QByteArray m_path;
};

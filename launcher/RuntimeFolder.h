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

    // Answers, before the toolkit starts, two questions Qt asks while it starts: where the
    // runtime folder is (its sandbox check looks there; with $XDG_RUNTIME_DIR unset Qt prints a
    // default path holding the login name, and makes that folder) and where the session bus is
    // (its accessibility bridge asks; with no address the D-Bus library launches a bus daemon
    // that outlives the program). This folder becomes $XDG_RUNTIME_DIR, and with no bus address
    // set, the session bus is the one in this folder, as a per-user bus would be: where there is
    // none, asking for it fails instead of launching one. Call it before any other thread runs.
    void useForSession() const;

private:
    RuntimeFolder(Descriptor fd, QByteArray path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    Descriptor m_fd;
    QByteArray m_path;
};

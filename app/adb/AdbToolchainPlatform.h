#pragma once

// What finding and checking the delivered adb needs from the system. AdbToolchain.cpp is the
// same everywhere; AdbToolchainLinux.cpp and AdbToolchainWindows.cpp each implement these.

#include <QChar>
#include <QString>
#include <QStringList>

class QFile;

namespace hezhang::toolchain {

// The delivered files of this system, in the order they are checked; the first is adb itself.
const QStringList& deliveredFiles();
// The folder below "tool_resources" that holds this system's tools ("linux-x64", ...).
QString resourceFolder();
QChar pathSeparator();
// How this system's file system compares names.
Qt::CaseSensitivity pathCase();

struct OpenedFile {
    enum Result { opened, notRegular, failed } result = opened;
    QString error; // the system's words, when it failed
};

// Opens a file for reading that is a regular file (links followed) and nothing else: a FIFO,
// a socket or a device in its place would block the open or the reads for ever.
OpenedFile openRegularFile(QFile& file, const QString& path);

} // namespace hezhang::toolchain

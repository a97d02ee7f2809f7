#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace hezhang::test {

// The repository root: HEZHANG_SOURCE_DIR when the test runner sets it, else two folders above
// this header, so a benchmark started by hand finds the fixtures as well.
inline QString sourceRoot() {
    const QString root = qEnvironmentVariable("HEZHANG_SOURCE_DIR");
    if (!root.isEmpty()) {
        return root;
    }
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                           QStringLiteral("/../.."));
}

// A file under tests/fixtures, exactly as stored (line ends included); null when unreadable.
inline QString fixtureText(const QString& relativePath) {
    QFile file(sourceRoot() + QStringLiteral("/tests/fixtures/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace hezhang::test

// Declares `var` with the fixture's text; fails the running test when the file cannot be read.
#define LOAD_FIXTURE(var, path)                                                                    \
    const QString var = ::hezhang::test::fixtureText(path);                                        \
    QVERIFY2(!var.isNull(), qPrintable(QStringLiteral("fixture not readable: ") + (path)))

#pragma once

#include "adb/AdbClient.h"
#include "adb/AdbToolchain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace hezhang::test {

inline const QStringList kTrackDevices{QStringLiteral("track-devices"), QStringLiteral("-l")};

// One scripted answer of the fake adb.
struct Reply {
    QJsonObject json;

    static Reply out(const QString& stdoutText, int exitCode = 0);
    static Reply err(const QString& stderrText, int exitCode = 1);
    static Reply file(const QString& path); // stdout from a file, exit 0
    Reply& withStderr(const QString& text);
    Reply& set(const char* key, const QJsonValue& value);
};

// A private folder with the fake adb installed as the delivered tool, plus its script.
// The newest rule wins; each rule's replies are used in turn and the last one repeats.
class FakeAdb {
public:
    FakeAdb();
    ~FakeAdb();
    FakeAdb(const FakeAdb&) = delete;
    FakeAdb& operator=(const FakeAdb&) = delete;

    FakeAdb& on(const QStringList& args, const QList<Reply>& replies);
    FakeAdb& on(const QStringList& args, const Reply& reply) { return on(args, QList{reply}); }
    FakeAdb& fallback(const Reply& reply);

    // Every adb process but the device tracker, in order: its arguments, a shell call's
    // commands separated by ";". The tracker (`track-devices -l`) starts on its own time, so
    // it is counted apart; by default it stays open and reports nothing.
    QList<QStringList> calls() const;
    int trackerStarts() const;
    // The commands the calls carried, one by one: each command of a shell call as its own
    // `-s S shell …`; other calls as they are.
    QList<QStringList> commands() const;
    int countCalls(const QStringList& args) const; // in commands()
    void clearCalls();

    QString root() const { return m_dir.path(); }
    QString programDir() const; // where the "assistant" lives; adb is in platform-tools below
    QString adbPath() const;
    AdbToolchain::Options toolchainOptions() const;
    std::unique_ptr<AdbClient> client() const;

    static QString fakeAdbBinary();
    static QString fixture(const QString& relativePath); // path below tests/fixtures

private:
    QList<QStringList> allCalls() const;
    void addRule(QJsonObject rule);
    void save() const;

    QTemporaryDir m_dir;
    QJsonArray m_rules;
    QJsonObject m_fallback;
    bool m_hasFallback = false;
    int m_nextId = 0;
};

// Rules for one phone that answers like a real one. Serial and fixtures are chosen by the test.
struct FakePhone {
    QString serial = QStringLiteral("n311r05e");
    QString getpropFile = QStringLiteral("getprop/xiaomi_hyperos2.txt");
    qint64 userId = 0;
    bool installed = true;
    QString dumpFile = QStringLiteral("dumpsys/denied_user0.txt");

    QStringList shell(const QStringList& args) const;
    QStringList checkPermission(const char* via) const; // "cmd package" or "pm"
    QStringList grant() const;
    QStringList revoke(bool forUser = true) const;
    // The reads after a grant or revoke: both permission checks and the package dump.
    QList<QStringList> permissionReads() const;
    // An inspection's commands in the order they run, for this phone's user.
    QList<QStringList> inspection() const;
    // getprop, current user, package list, dump, and the two check commands answering as
    // stock Android does ("Unknown command").
    void install(FakeAdb& adb) const;
};

// The phone link's shell batch as the tests drive it: one command that must succeed, one
// state query, or several commands whose answers come back in order, each as it came.
QCoro::Task<AdbCommandResult> shellCommand(AdbClient& client, QString serial, QStringList command);
QCoro::Task<AdbCommandResult> shellCheck(AdbClient& client, QString serial, QStringList command);
QCoro::Task<QList<AdbCommandResult>> shellBatch(AdbClient& client, QString serial,
                                                QList<QStringList> commands);

// The one shell call that runs `commands` (each `-s S shell …`) as calls() records it.
QStringList batched(const QList<QStringList>& commands);

QString devicesOutput(const QList<QPair<QString, QString>>& serialAndState);

} // namespace hezhang::test

Q_DECLARE_METATYPE(hezhang::test::Reply)

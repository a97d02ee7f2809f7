/*
 * Installs a copy of the fake adb program in a temporary folder and steers it through two files
 * named in the environment: a JSON script of rules and replies, and a log of calls. Each new rule
 * or fallback rewrites the script at once, so a test can change answers while a fake runs. The log
 * is read back as argument lists, without the device tracker and with batches split into single
 * commands. FakePhone builds the command lines for one phone and installs matching replies, while
 * the coroutine helpers send commands through AdbClient. The environment is process-wide, so two
 * FakeAdb objects cannot be in use together.
 */
#include "FakeAdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace hezhang::test {

namespace {

// The file's SHA-256 as 64 lowercase hex digits. An unreadable file ends the test program, since
// qFatal() does not return.
QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

QJsonArray toArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

} // namespace

Reply Reply::out(const QString& stdoutText, int exitCode) {
    Reply r;
    r.json.insert(QStringLiteral("stdout"), stdoutText);
    r.json.insert(QStringLiteral("exit"), exitCode);
    return r;
}

// Leaves "stdout" unset; set() can add it or other keys.
Reply Reply::err(const QString& stderrText, int exitCode) {
    Reply r;
    r.json.insert(QStringLiteral("stderr"), stderrText);
    r.json.insert(QStringLiteral("exit"), exitCode);
    return r;
}

// Only the path goes into the script, not the text, so the file must stay readable until the reply
// is used.
Reply Reply::file(const QString& path) {
    Reply r;
    r.json.insert(QStringLiteral("stdoutFile"), path);
    r.json.insert(QStringLiteral("exit"), 0);
    return r;
}

// Replaces an earlier "stderr" and keeps the exit code. It returns the object it was called on, so
// a chain that begins with a temporary Reply has to be used or copied within the same statement.
Reply& Reply::withStderr(const QString& text) {
    json.insert(QStringLiteral("stderr"), text);
    return *this;
}

// For script keys without a helper of their own, such as "hang" in the constructor. A key already
// there is overwritten.
Reply& Reply::set(const char* key, const QJsonValue& value) {
    json.insert(QLatin1String(key), value);
    return *this;
}

FakeAdb::FakeAdb() {
    if (!m_dir.isValid()) {
        qFatal("no temporary folder");
    }
    // Both folders must exist before the copy, because QFile::copy() creates no parent folders.
    QDir(root()).mkpath(QStringLiteral("app/platform-tools"));
    QDir(root()).mkpath(QStringLiteral("cwd"));
    if (!QFile::copy(fakeAdbBinary(), adbPath())) {
        qFatal("cannot install the fake adb");
    }
    QFile::setPermissions(adbPath(), QFile::permissions(adbPath()) | QFile::ExeOwner);
    // Processes started from now on inherit both names. The tracker rule added below saves the
    // script for the first time, so it exists once the constructor is done.
    qputenv("FAKE_ADB_SCRIPT", QFile::encodeName(root() + QStringLiteral("/script.json")));
    qputenv("FAKE_ADB_LOG", QFile::encodeName(root() + QStringLiteral("/calls.log")));
    // adb's device events: a stream that stays open and reports nothing until a test says so.
    on(kTrackDevices, Reply::out(QString()).set("hang", true));
}

// Programs started later must not look for a script in this object's folder. Values set before the
// constructor ran are not restored.
FakeAdb::~FakeAdb() {
    qunsetenv("FAKE_ADB_SCRIPT");
    qunsetenv("FAKE_ADB_LOG");
}

QString FakeAdb::fakeAdbBinary() {
    return QStringLiteral(FAKE_ADB_PATH);
}

QString FakeAdb::fixture(const QString& relativePath) {
    return QStringLiteral(HEZHANG_TEST_FIXTURES) + QLatin1Char('/') + relativePath;
}

QString FakeAdb::programDir() const {
    return root() + QStringLiteral("/app");
}

QString FakeAdb::adbPath() const {
    return programDir() + QStringLiteral("/platform-tools/adb");
}

// The digest is taken from the installed copy at the time of the call, so options made before that
// file changes no longer fit it. The lambdas capture strings by value and do not refer to this
// object.
AdbToolchain::Options FakeAdb::toolchainOptions() const {
    AdbToolchain::Options options;
    options.digests = {{QStringLiteral("adb"), sha256Of(adbPath())}};
    const QString app = programDir();
    const QString cwd = root() + QStringLiteral("/cwd");
    options.programDir = [app] {
        return app;
    };
    options.currentDir = [cwd] {
        return cwd;
    };
    return options;
}

std::unique_ptr<AdbClient> FakeAdb::client() const {
    return std::make_unique<AdbClient>(std::make_unique<AdbToolchain>(toolchainOptions()));
}

// The newest rule stands first: after on(A) and on(B) the script lists B, then A. The id stays
// with its rule as later ones push it back.
void FakeAdb::addRule(QJsonObject rule) {
    rule.insert(QStringLiteral("id"), m_nextId++);
    m_rules.prepend(rule);
    save();
}

// The replies keep their order in "responses". The rule is in the script file before this returns.
FakeAdb& FakeAdb::on(const QStringList& args, const QList<Reply>& replies) {
    QJsonArray responses;
    for (const Reply& r : replies) {
        responses.append(r.json);
    }
    addRule({{QStringLiteral("args"), toArray(args)}, {QStringLiteral("responses"), responses}});
    return *this;
}

FakeAdb& FakeAdb::fallback(const Reply& reply) {
    m_fallback = reply.json;
    m_hasFallback = true;
    save();
    return *this;
}

void FakeAdb::save() const {
    QJsonObject script{{QStringLiteral("rules"), m_rules}};
    // A flag of its own, because an empty reply is a valid fallback and could not be told from
    // none.
    if (m_hasFallback) {
        script.insert(QStringLiteral("fallback"), m_fallback);
    }
    // Replaced whole: a fake adb still running (the device tracker) may read it any time.
    QSaveFile file(root() + QStringLiteral("/script.json"));
    // The old script stays in place until commit() succeeds; a failure in any of the three steps
    // ends the test program.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(script).toJson()) < 0 ||
        !file.commit()) {
        qFatal("cannot write the fake adb script");
    }
}

QList<QStringList> FakeAdb::calls() const {
    QList<QStringList> result = allCalls();
    result.removeAll(kTrackDevices);
    return result;
}

// Counted in allCalls(), since calls() has already taken the tracker out.
int FakeAdb::trackerStarts() const {
    return int(allCalls().count(kTrackDevices));
}

QList<QStringList> FakeAdb::allCalls() const {
    QList<QStringList> result;
    QFile file(root() + QStringLiteral("/calls.log"));
    // No log means no calls yet, or none since clearCalls(), so this is an empty result and not an
    // error.
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        QStringList args;
        for (const QJsonValue& v : QJsonDocument::fromJson(line).array()) {
            args.append(v.toString());
        }
        result.append(args);
    }
    return result;
}

// Undoes batched(): "-s X shell getprop ; am get-current-user" becomes "-s X shell getprop" and
// "-s X shell am get-current-user". Calls that are not of the form "-s serial shell ..." pass
// through whole.
QList<QStringList> FakeAdb::commands() const {
    QList<QStringList> result;
    for (const QStringList& call : calls()) {
        if (call.size() < 4 || call.at(2) != QLatin1String("shell")) {
            result.append(call);
            continue;
        }
        QStringList command = call.mid(0, 3);
        for (const QString& word : call.mid(3)) {
            if (word != QLatin1String(";")) {
                command.append(word);
                continue;
            }
            // A separator ends one command; the next starts again with the three words "-s",
            // serial and "shell".
            result.append(command);
            command = call.mid(0, 3);
        }
        // The last command has no separator behind it.
        result.append(command);
    }
    return result;
}

// Counts commands inside batches too. `args` must be the complete list, including "-s", serial and
// "shell", as FakePhone's methods build it.
int FakeAdb::countCalls(const QStringList& args) const {
    return int(commands().count(args));
}

void FakeAdb::clearCalls() {
    QFile::remove(root() + QStringLiteral("/calls.log"));
}

// The order matters to inspection(), which takes the first two entries by position.
QList<QStringList> FakePhone::permissionReads() const {
    return {checkPermission("cmd package"), checkPermission("pm"),
            shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                   QStringLiteral("com.corvanta.hezhang")})};
}

QList<QStringList> FakePhone::inspection() const {
    // Six commands: these four and the two check-permission reads. The third entry of
    // permissionReads() is the dumpsys call already listed here.
    return QList<QStringList>{
               shell({QStringLiteral("getprop")}),
               shell({QStringLiteral("am"), QStringLiteral("get-current-user")}),
               shell({QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                      QStringLiteral("--user"), QString::number(userId),
                      QStringLiteral("com.corvanta.hezhang")}),
               shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                      QStringLiteral("com.corvanta.hezhang")})} +
           permissionReads().mid(0, 2);
}

// Serial and command are taken by value, because the coroutine can be suspended after the caller's
// temporaries are gone. `client` is a reference and must outlive the task.
QCoro::Task<AdbCommandResult> shellCommand(AdbClient& client, QString serial, QStringList command) {
    ShellBatch batch;
    const ShellBatch::Handle only = batch.add(std::move(command));
    const ShellAnswer answer = co_await client.shell(std::move(serial), batch);
    co_return answer.required(only);
}

// The same path as shellCommand(), but the answer is read with checked() instead of required().
QCoro::Task<AdbCommandResult> shellCheck(AdbClient& client, QString serial, QStringList command) {
    ShellBatch batch;
    const ShellBatch::Handle only = batch.add(std::move(command));
    const ShellAnswer answer = co_await client.shell(std::move(serial), batch);
    co_return answer.checked(only);
}

// Sends all commands in one shell() call. The handles keep the order of adding, so result i
// belongs to command i.
QCoro::Task<QList<AdbCommandResult>> shellBatch(AdbClient& client, QString serial,
                                                QList<QStringList> commands) {
    ShellBatch batch;
    QList<ShellBatch::Handle> handles;
    for (QStringList& command : commands) {
        handles.append(batch.add(std::move(command)));
    }
    const ShellAnswer answer = co_await client.shell(std::move(serial), batch);
    QList<AdbCommandResult> results;
    for (const ShellBatch::Handle handle : handles) {
        results.append(answer[handle]);
    }
    co_return results;
}

// The first command stays whole and later ones lose their first three words, so all must be for
// the same serial. An empty list gives an empty call.
QStringList batched(const QList<QStringList>& commands) {
    QStringList call;
    for (const QStringList& command : commands) {
        if (call.isEmpty()) {
            call = command;
        } else {
            call += QStringList{QStringLiteral(";")} + command.mid(3);
        }
    }
    return call;
}

// Exactly three words stand ahead of the command; commands() and batched() cut at that position.
QStringList FakePhone::shell(const QStringList& args) const {
    return QStringList{QStringLiteral("-s"), serial, QStringLiteral("shell")} + args;
}

// `via` may be several words: "cmd package" becomes two arguments, "pm" one.
QStringList FakePhone::checkPermission(const char* via) const {
    return shell(QString::fromLatin1(via).split(QLatin1Char(' ')) +
                 QStringList{QStringLiteral("check-permission"),
                             QStringLiteral("android.permission.WRITE_SECURE_SETTINGS"),
                             QStringLiteral("com.corvanta.hezhang"), QString::number(userId)});
}

QStringList FakePhone::grant() const {
    return shell({QStringLiteral("pm"), QStringLiteral("grant"), QStringLiteral("--user"),
                  QString::number(userId), QStringLiteral("com.corvanta.hezhang"),
                  QStringLiteral("android.permission.WRITE_SECURE_SETTINGS")});
}

// Without `forUser` the "--user" pair is left out, which makes a different command for
// countCalls().
QStringList FakePhone::revoke(bool forUser) const {
    QStringList args{QStringLiteral("pm"), QStringLiteral("revoke")};
    if (forUser) {
        args += QStringList{QStringLiteral("--user"), QString::number(userId)};
    }
    args += QStringList{QStringLiteral("com.corvanta.hezhang"),
                        QStringLiteral("android.permission.WRITE_SECURE_SETTINGS")};
    return shell(args);
}

// Covers the six commands of inspection(). Both check-permission forms fail with 255, which leaves
// the dump as the source for the permission. A test can add a rule for the same command
// afterwards; it then stands ahead of these.
void FakePhone::install(FakeAdb& adb) const {
    const Reply unknownCommand =
        Reply::out(QStringLiteral("Unknown command: check-permission\n"), 255);
    adb.on(shell({QStringLiteral("getprop")}), Reply::file(FakeAdb::fixture(getpropFile)))
        .on(shell({QStringLiteral("am"), QStringLiteral("get-current-user")}),
            Reply::out(QString::number(userId) + QLatin1Char('\n')))
        .on(shell({QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                   QStringLiteral("--user"), QString::number(userId),
                   QStringLiteral("com.corvanta.hezhang")}),
            Reply::out(installed ? QStringLiteral("package:com.corvanta.hezhang\n") : QString()))
        .on(shell({QStringLiteral("dumpsys"), QStringLiteral("package"),
                   QStringLiteral("com.corvanta.hezhang")}),
            Reply::file(FakeAdb::fixture(dumpFile)))
        .on(checkPermission("cmd package"), unknownCommand)
        .on(checkPermission("pm"), unknownCommand);
}

QString devicesOutput(const QList<QPair<QString, QString>>& serialAndState) {
    QString text = QStringLiteral("List of devices attached\n");
    for (const auto& [serial, state] : serialAndState) {
        // A serial shorter than 22 characters is padded, a longer one kept whole; the extra space
        // separates it from the state in either case.
        text += serial.leftJustified(22, QLatin1Char(' ')) + QLatin1Char(' ') + state +
                QStringLiteral(" usb:1-4.3 product:alioth model:M2012K11AC device:alioth "
                               "transport_id:58\n");
    }
    return text + QLatin1Char('\n');
}

} // namespace hezhang::test

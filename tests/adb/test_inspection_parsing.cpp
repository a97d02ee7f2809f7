/*
 * Feeds sample shell output to the parsers that split a batched answer, read user, version and
 * permission facts from it and judge compatibility, then compares the results with tables. A data
 * slot writes the raw input and the expected result mostly as strings, and the test slot of the
 * same name parses the input and turns the result back into a string for comparison. kNone carries
 * a missing value through those string columns in both directions. Long dumps come from fixture
 * files, and short ones are written in the row. The slots share only constants, so the tests can
 * run in any order.
 */
#include "Fixtures.h"
#include "LargeDump.h"

#include "adb/DeviceParsing.h"
#include "adb/InspectionParsing.h"

#include <QTest>

using namespace hezhang;

namespace {

// Stands for an empty optional in the tables. A plain empty string would not do, because an
// optional holding an empty string must still compare as different from one holding nothing.
const QString kNone = QStringLiteral("<none>");

// These overloads let QCOMPARE work on strings, so a failure prints the value found, and one
// QString column can hold both a value and its absence.
QString text(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : kNone;
}

QString text(const std::optional<QString>& value) {
    return value ? *value : kNone;
}

// The parts are printed as numbers, so leading zeros vanish: a name of 04.05.01 is expected back
// as 4.5.1.
QString text(const std::optional<AppVersion>& v) {
    return v ? QStringLiteral("%1.%2.%3").arg(v->major).arg(v->minor).arg(v->patch) : kNone;
}

QString text(const std::optional<PermissionStatus>& status) {
    return status ? statusName(*status) : kNone;
}

// The way back from text(): a kNone cell becomes nullopt, and anything else, the empty string
// included, becomes a present value. That keeps the "empty" and "absent" rows of
// parseVersion_data() two separate cases.
std::optional<QString> maybe(const QString& value) {
    return value == kNone ? std::nullopt : std::optional<QString>(value);
}

// "@dumpsys/x.txt" names a fixture; anything else is the dump itself.
QString dumpText(const QString& source) {
    // Callers check the result for null before parsing. A row with an empty literal passes that
    // check, since QString built from "" is empty but not null.
    return source.startsWith(QLatin1Char('@')) ? test::fixtureText(source.mid(1)) : source;
}

const QString kWrite = QStringLiteral("android.permission.WRITE_SECURE_SETTINGS");

} // namespace

// Qt Test runs a slot once for each row made by the slot named like it with _data added. The names
// in QFETCH must match the strings given to addColumn, and the types must match too, or the test
// aborts at run time.
class TestInspectionParsing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A batched shell answer split at its end lines: "output|status" per section.
    void shellSections_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("sections");
        // The same literal is passed to splitShellAnswer() in shellSections(). Change both
        // together, or no row finds its end lines.
        const QString m = QStringLiteral("__hezhang_exit_5eed:");
        const QString props = test::fixtureText(QStringLiteral("getprop/xiaomi_hyperos2.txt"));
        // The text before a marker is the output and the digits after it are the status. Here the
        // answer holds the properties, then "0\n", then nothing, each closed with status 0, so the
        // third section is present with an empty output.
        QTest::newRow("every section")
            << props + m + QStringLiteral("0\n0\n") + m + QStringLiteral("0\n") + m +
                   QStringLiteral("0\n")
            << QStringList{props + QStringLiteral("|0"), QStringLiteral("0\n|0"),
                           QStringLiteral("|0")};
        QTest::newRow("one section fails, its neighbours stand")
            << QStringLiteral("0\n") + m +
                   QStringLiteral("0\nUnknown command: check-permission\n") + m +
                   QStringLiteral("255\npackage:com.corvanta.hezhang\n") + m + QStringLiteral("0\n")
            << QStringList{QStringLiteral("0\n|0"),
                           QStringLiteral("Unknown command: check-permission\n|255"),
                           QStringLiteral("package:com.corvanta.hezhang\n|0")};
        // The marker directly follows the "0", so an end line must be recognised in the middle of
        // a line as well. The second command printed nothing and still yields a section, with
        // status 1.
        QTest::newRow("output without a line end, old shell's CR LF")
            << QStringLiteral("0") + m + QStringLiteral("0\r\n") + m + QStringLiteral("1\r\n")
            << QStringList{QStringLiteral("0|0"), QStringLiteral("|1")};
        // Only the line end after the status is swallowed. The \r\r\n belonging to the output
        // stays in it, so the parsers further on have to cope with it themselves.
        QTest::newRow("CRCRLF end lines")
            << QStringLiteral("0\r\r\n") + m + QStringLiteral("0\r\r\n") + m +
                   QStringLiteral("1\r\r\n")
            << QStringList{QStringLiteral("0\r\r\n|0"), QStringLiteral("|1")};
        // Text with no marker after it is dropped instead of being returned with an invented
        // status, so a dump cut off halfway cannot pass for a complete one.
        QTest::newRow("final end line missing")
            << QStringLiteral("0\n") + m + QStringLiteral("0\nPackages:\n  Package [com.c")
            << QStringList{QStringLiteral("0\n|0")};
        // Without a line end, the 12 might be the beginning of a longer status such as 127, so the
        // section does not count as finished.
        QTest::newRow("final end line cut inside")
            << QStringLiteral("0\n") + m + QStringLiteral("0\nx\n") + m + QStringLiteral("12")
            << QStringList{QStringLiteral("0\n|0")};
        QTest::newRow("nothing") << QString() << QStringList();
        // What a phone prints cannot end a section: only the call's own marker does.
        QTest::newRow("marker-looking lines in the output")
            << QStringLiteral("__hezhang_exit_:0\n__hezhang_exit_5eee:0\n__hezhang_exit:0\n") + m +
                   QStringLiteral("0\n")
            << QStringList{QStringLiteral(
                   "__hezhang_exit_:0\n__hezhang_exit_5eee:0\n__hezhang_exit:0\n|0")};
        // The broken first marker stops the splitting altogether: the valid marker after it does
        // not rescue a section, and the expected list is empty.
        QTest::newRow("marker without a status is no end")
            << QStringLiteral("a\n") + m + QStringLiteral("\n") + m + QStringLiteral("0\n")
            << QStringList();
        // A shell exit status goes up to 255, so three digits are enough and a longer number
        // cannot be one.
        QTest::newRow("status of four digits is no end")
            << m + QStringLiteral("1000\n") << QStringList();
    }

    void shellSections() {
        QFETCH(QString, answer);
        QFETCH(QStringList, sections);
        QStringList found;
        // Joining output and status with a bar makes a section one string, so a wrong count,
        // output or status shows up in a single list comparison.
        for (const ShellSection& s :
             splitShellAnswer(answer, QStringLiteral("__hezhang_exit_5eed:"))) {
            found.append(s.output + QLatin1Char('|') + QString::number(s.status));
        }
        QCOMPARE(found, sections);
    }

    void currentUser_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");

        QTest::newRow("owner") << "0\n"
                               << "0";
        QTest::newRow("second user, CRLF") << "10\r\n"
                                           << "10";
        QTest::newRow("second user, CRCRLF") << "10\r\r\n"
                                             << "10";
        QTest::newRow("padded") << "  \t10  \n"
                                << "10";
        // This is 2^63 - 1, the largest qint64. The next row is one higher and must give no user
        // at all, not a wrapped or clamped id.
        QTest::newRow("largest 64-bit") << "9223372036854775807"
                                        << "9223372036854775807";
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << kNone;
        QTest::newRow("empty") << "" << kNone;
        QTest::newRow("blank") << "\r\n" << kNone;
        // Signs are refused even where a number conversion would take them: QString::toLongLong()
        // reads "+10" as 10.
        QTest::newRow("negative") << "-1" << kNone;
        QTest::newRow("plus sign") << "+10" << kNone;
        QTest::newRow("error text") << "Exception occurred while executing 'get-current-user':\n"
                                    << kNone;
        // The whole trimmed output has to be one number. Taking the first line here would pick
        // user 0 from an answer that is not understood.
        QTest::newRow("two numbers") << "0\n10\n" << kNone;
        QTest::newRow("hex") << "0x10" << kNone;
        // These are the Arabic-Indic digits for 10. Unicode classes them as decimal digits, so a
        // test with QChar::isDigit() would let them through.
        QTest::newRow("non-ASCII digits") << QStringLiteral("١٠") << kNone;
    }

    void currentUser() {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(text(parseCurrentUser(output)), expected);
    }

    void listsPackage_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("expected");

        QTest::newRow("listed") << "package:com.corvanta.hezhang\n" << true;
        // The longer name comes first, so the search must go on after a line that merely begins
        // with the wanted name. Blanks around a line and its CR are ignored.
        QTest::newRow("listed among others, CRLF, padded")
            << "package:com.corvanta.hezhang.beta\r\n  package:com.corvanta.hezhang  \r\n"
            << true;
        QTest::newRow("listed, CRCRLF")
            << "package:com.android.settings\r\r\npackage:com.corvanta.hezhang\r\r\n"
            << true;
        QTest::newRow("only a longer name") << "package:com.corvanta.hezhang.beta\n" << false;
        QTest::newRow("only a longer name without a dot") << "package:com.corvanta.hezhangx\n"
                                                          << false;
        QTest::newRow("name without the prefix") << "com.corvanta.hezhang\n" << false;
        // QRegularExpression by default fails on a subject that is not valid UTF-16. One lone
        // surrogate must not hide a good line further down, which is also why similar rows appear
        // in later tables.
        QTest::newRow("after an ill-formed line")
            << QString(QChar(0xDC00)) + "\npackage:com.corvanta.hezhang\n"
            << true;
        QTest::newRow("nothing") << "" << false;
    }

    void listsPackage() {
        QFETCH(QString, output);
        QFETCH(bool, expected);
        QCOMPARE(listsTargetPackage(output), expected);
    }

    void dumpFields_data() {
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("declares");

        QTest::newRow("current version") << "@dumpsys/granted_user0.txt"
                                         << "4.5.3"
                                         << "1250" << true;
        QTest::newRow("old version") << "@dumpsys/old_version.txt"
                                     << "4.4.9"
                                     << "1100" << true;
        QTest::newRow("no versionCode") << "@dumpsys/no_version_code.txt"
                                        << "4.5.3" << kNone << true;
        // The dump holds two entries for the package, and the name and code expected here are
        // those of the first.
        QTest::newRow("listed twice: the first entry counts") << "@dumpsys/updated_system_app.txt"
                                                              << "4.5.3"
                                                              << "1250" << true;
        QTest::newRow("permission not requested") << "@dumpsys/not_declared.txt"
                                                  << "4.5.3"
                                                  << "1250" << false;

        QTest::newRow("empty") << "" << kNone << kNone << false;
        // Too many digits for a qint64 gives no code, so a later comparison with the minimum
        // cannot run on an overflowed value.
        QTest::newRow("code beyond 64 bits")
            << "versionCode=99999999999999999999 minSdk=26" << kNone << kNone << false;
        // The digits must end at a word boundary. 12a is not read as 12, and the search moves on
        // to 1250 instead of giving up.
        QTest::newRow("code glued to a letter is skipped for the next")
            << "versionCode=12a\n    versionCode=1250 minSdk=26" << kNone << "1250" << false;
        QTest::newRow("code must start a word")
            << "lastversionCode=7 versionCode=1250" << kNone << "1250" << false;
        // The suffix -beta stays part of the name here, as dumpVersionName() returns raw text and
        // parseVersion() is what reduces it to numbers. The CR counts as white space and stays
        // out.
        QTest::newRow("name stops at white space, CRLF")
            << "    versionName=4.5.1-beta\r\n    versionCode=1212 minSdk=26\r\n"
            << "4.5.1-beta"
            << "1212" << false;
        QTest::newRow("CRCRLF")
            << "    versionCode=1212 minSdk=26\r\r\n    versionName=4.5.1\r\r\n" + kWrite + "\r\r\n"
            << "4.5.1"
            << "1212" << true;
        // An empty name is reported as absent. The search must not run over the line end and take
        // the next line's text as the name.
        QTest::newRow("name with nothing after it") << "versionName=\n" << kNone << kNone << false;
        QTest::newRow("permission named anywhere") << kWrite << kNone << kNone << true;
        // U+00A0 is a no-break space and U+3000 an ideographic space. Both end the name, so only
        // 4.5.3 remains.
        QTest::newRow("name stops at Unicode white space")
            << QStringLiteral("versionName=4.5.3\u00a0(beta)\u3000x") << "4.5.3" << kNone << false;
    }

    void dumpFields() {
        QFETCH(QString, dump);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(bool, declares);
        const QString t = dumpText(dump);
        // Stops the row when there is no dump text, which would otherwise look like a dump that
        // lacks the fields and could satisfy a row expecting kNone.
        QVERIFY(!t.isNull());
        QCOMPARE(text(dumpVersionName(t)), name);
        QCOMPARE(text(dumpVersionCode(t)), code);
        QCOMPARE(dumpDeclaresPermission(t), declares);
    }

    void checkAnswer_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");

        QTest::newRow("granted") << 0 << "granted"
                                 << "granted";
        QTest::newRow("denied") << 0 << "denied\n"
                                << "denied";
        QTest::newRow("case and padding") << 0 << "  GRANTED \r\n"
                                          << "granted";
        QTest::newRow("CRCRLF") << 0 << "denied\r\r\n"
                                << "denied";
        // The order of the lines does not matter: granted wins although denied is printed first.
        QTest::newRow("granted outranks denied") << 0 << "denied\ngranted\n"
                                                 << "granted";
        QTest::newRow("answer after a warning") << 0 << "Warning: slow\n\ndenied"
                                                << "denied";
        QTest::newRow("stock Android has no such command")
            << 255 << "Unknown command: check-permission" << kNone;
        // The exit code is decisive. With 1 the word granted in the output is disregarded, and the
        // result is no answer, not denied.
        QTest::newRow("answer with a non-zero exit") << 1 << "granted" << kNone;
        QTest::newRow("after an ill-formed line") << 0 << QString(QChar(0xD800)) + "\ngranted\n"
                                                  << "granted";
        // The word has to fill its line. Searching for it inside a line would accept this sentence
        // as an answer.
        QTest::newRow("no answer line") << 0 << "permission granted" << kNone;
        QTest::newRow("nothing") << 0 << "" << kNone;
    }

    void checkAnswer() {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(text(checkPermissionAnswer(exitCode, output)), expected);
    }

    // The rows fix an order of lookup: a line ending in the user's own userId, then the user's
    // section, then the line that names no user. When none of them applies the result is unknown,
    // which is kept apart from denied.
    void permissionFromDump_data() {
        QTest::addColumn<QString>("dump");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QString>("expected");

        QTest::newRow("granted to the owner")
            << "@dumpsys/granted_user0.txt" << qint64(0) << "granted";
        QTest::newRow("denied to the owner")
            << "@dumpsys/denied_user0.txt" << qint64(0) << "denied";
        QTest::newRow("line without a user holds for a user without its own")
            << "@dumpsys/granted_user0.txt" << qint64(10) << "granted";
        QTest::newRow("sections: owner from the line without a user")
            << "@dumpsys/multi_user_sections.txt" << qint64(0) << "granted";
        QTest::newRow("sections: second user from its section")
            << "@dumpsys/multi_user_sections.txt" << qint64(10) << "denied";
        QTest::newRow("sections: user without a section takes the owner's line")
            << "@dumpsys/multi_user_sections.txt" << qint64(11) << "granted";
        QTest::newRow("userId lines: owner")
            << "@dumpsys/multi_user_userid.txt" << qint64(0) << "granted";
        QTest::newRow("userId lines: second user")
            << "@dumpsys/multi_user_userid.txt" << qint64(10) << "denied";
        // Both lines in this dump name a user, neither of them 11, so there is no general line to
        // fall back on and nothing may be concluded.
        QTest::newRow("userId lines, none without a user: other user")
            << "@dumpsys/multi_user_userid.txt" << qint64(11) << "unknown";
        QTest::newRow("second space: user 10 differs from the owner")
            << "@dumpsys/second_space_denied.txt" << qint64(10) << "denied";
        QTest::newRow("second space: user 10 now equals the owner")
            << "@dumpsys/second_space_granted.txt" << qint64(10) << "granted";
        QTest::newRow("listed twice: the factory copy's line is not the owner's")
            << "@dumpsys/updated_system_app.txt" << qint64(0) << "granted";
        QTest::newRow("not requested") << "@dumpsys/not_declared.txt" << qint64(0) << "unknown";

        QTest::newRow("empty dump") << "" << qint64(0) << "unknown";
        // For user 10 the section says granted=true and the userId=10 line says false. The
        // expected denied shows that the line naming the user is the stronger source.
        QTest::newRow("userId line beats the section")
            << "User 10:\n  " + kWrite + ": granted=true\n" + kWrite +
                   ": granted=false, userId=10\n"
            << qint64(10) << "denied";
        // The first permission line belongs to user 10, so taking the first match would wrongly
        // give granted for the owner.
        QTest::newRow("another user's line is not the owner's")
            << kWrite + ": granted=true, userId=10\n" + kWrite + ": granted=false\n"
            << qint64(0) << "denied";
        QTest::newRow("only another user's line") << kWrite + ": granted=true, userId=10\n"
                                                  << qint64(0) << "unknown";
        // QString::toLongLong() returns 0 when a number does not fit, and 0 is the owner's id. The
        // failed conversion must not turn this into the owner's line.
        QTest::newRow("userId beyond 64 bits matches nobody")
            << kWrite + ": granted=true, userId=99999999999999999999\n"
            << qint64(0) << "unknown";
        QTest::newRow("section without indentation") << "User 10:\n" + kWrite + ": granted=true\n"
                                                     << qint64(10) << "granted";
        // "User 1" is a prefix of "User 10", so the id in a header has to be compared whole.
        QTest::newRow("User 1 is not User 10") << "  User 10:\n    " + kWrite + ": granted=true\n"
                                               << qint64(1) << "unknown";
        // Below, the owner's line answers when no section is found for the user.
        QTest::newRow("header must start its line")
            << "  " + kWrite + ": granted=false\n  queries of User 10: x\n    " + kWrite +
                   ": granted=true\n"
            << qint64(10) << "denied";
        // User 10's part holds only gids. The grant below belongs to user 11, and with no general
        // line the answer stays unknown.
        QTest::newRow("section ends at the next user")
            << "  User 10: installed=true\n    gids=[3003]\n  User 11: installed=true\n    " +
                   kWrite + ": granted=true\n"
            << qint64(10) << "unknown";
        // The grant after the second Package header concerns another package. The section of user
        // 10 must close there, leaving the first package's general line with granted=false.
        QTest::newRow("section ends at the next package entry")
            << "  Package [a] (1):\n    " + kWrite +
                   ": granted=false\n    User 10: installed=true\n  Package [b] (2):\n    " +
                   kWrite + ": granted=true\n"
            << qint64(10) << "denied";
        // The first section for user 10 holds just x. The second one has a grant, but it is not
        // consulted.
        QTest::newRow("only the first section of a user counts")
            << "User 10:\n  x\nUser 11:\nUser 10:\n  " + kWrite + ": granted=true\n"
            << qint64(10) << "unknown";
        QTest::newRow("CRLF section")
            << "User 10: installed=true\r\n  " + kWrite + ": granted=true\r\n"
            << qint64(10) << "granted";
        QTest::newRow("CRCRLF lines, flags before the user")
            << kWrite + ": granted=true\r\r\n" + kWrite +
                   ": granted=false, flags=[ USER_SET ], userId=10\r\r\n"
            << qint64(10) << "denied";
        // The id is followed by flags, so it does not count as user 10's line, yet the line still
        // names a user and therefore may not serve as the general one.
        QTest::newRow("a user id that is not last is nobody's")
            << kWrite + ": granted=true, userId=10, flags=[ ]\n"
            << qint64(0) << "unknown";
        // The value must be a whole word, so trueish is neither true nor false. The next row
        // demands the same of the permission name, where _EXTRA makes it a different permission.
        QTest::newRow("granted= with a longer word") << kWrite + ": granted=trueish\n"
                                                     << qint64(0) << "unknown";
        QTest::newRow("permission with a longer name") << kWrite + "_EXTRA: granted=true\n"
                                                       << qint64(0) << "unknown";
        // "User 10:" also occurs inside the first line, where it is no header. The search has to
        // pass over it and still find the real header on the next line.
        QTest::newRow("header after a line full of User words")
            << QStringLiteral("  x User 1: User 1: User 10: User 1:\n  User 10:\n    ") + kWrite +
                   ": granted=true\n"
            << qint64(10) << "granted";
        QTest::newRow("lone surrogate before the line")
            << QString(QChar(0xDC00)) + "\n" + kWrite + ": granted=true\n"
            << qint64(0) << "granted";
    }

    void permissionFromDump() {
        QFETCH(QString, dump);
        QFETCH(qint64, userId);
        QFETCH(QString, expected);
        const QString t = dumpText(dump);
        QVERIFY(!t.isNull());
        // The qualification is required: inside the class the plain name finds the slot
        // permissionFromDump(), which hides the function in the namespace. The slots
        // parseVersion() and evaluateVersion() need it for the same reason.
        QCOMPARE(statusName(hezhang::permissionFromDump(t, userId)), expected);
    }

    // Android 12 and later print the owner's line without a user id and another user's line
    // only where its state differs, the id last, after the flags when there are any
    // (`Settings.dumpInstallPermissionsLPr`); Android 6 to 11 print one line for all users.
    // Users: 0 the owner, 10 a second space, 999 dual apps, 150 a secure folder.
    void permissionPerUser_data() {
        QTest::addColumn<QString>("dump");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QString>("expected");

        // Builds one indented permission line, so the dumps below differ only in the part after
        // the permission's name.
        const auto line = [](const char* rest) {
            return QStringLiteral("      ") + kWrite + QStringLiteral(": ") + QLatin1String(rest) +
                   QLatin1Char('\n');
        };
        const QString header = QStringLiteral("    install permissions:\n");
        // One dump is paired with the answer for each of four users. In the second, user 10 has a
        // line of its own and is denied, while 999 and 150 have none and take the general
        // granted=true.
        const struct {
            const char* name;
            QString dump;
            QList<QPair<qint64, const char*>> users;
        } dumps[] = {
            {"12+, all equal",
             header + line("granted=true"),
             {{0, "granted"}, {10, "granted"}, {999, "granted"}, {150, "granted"}}},
            {"12+, user 10 differs with flags",
             header + line("granted=true") + line("granted=false, flags=[ USER_SET ], userId=10"),
             {{0, "granted"}, {10, "denied"}, {999, "granted"}, {150, "granted"}}},
            {"12+, dual apps differ without flags",
             header + line("granted=false") + line("granted=true, userId=999"),
             {{0, "denied"}, {10, "denied"}, {999, "granted"}, {150, "denied"}}},
            {"12+, owner's flags, two users differ",
             header + line("granted=true, flags=[ USER_SET|POLICY_FIXED]") +
                 line("granted=false, flags=[ USER_SET], userId=150") +
                 line("granted=false, userId=10"),
             {{0, "granted"}, {10, "denied"}, {999, "granted"}, {150, "denied"}}},
            {"11, one line for all users",
             header + line("granted=true, flags=[ USER_SET ]"),
             {{0, "granted"}, {10, "granted"}, {999, "granted"}, {150, "granted"}}},
        };
        for (const auto& d : dumps) {
            for (const auto& [user, expected] : d.users) {
                // Five dumps with four users make 20 rows. The dump's name and the user id
                // together keep the row names distinct, so a failure points to one pair.
                QTest::addRow("%s, user %lld", d.name, user) << d.dump << user << expected;
            }
        }
    }

    void permissionPerUser() {
        QFETCH(QString, dump);
        QFETCH(qint64, userId);
        QFETCH(QString, expected);
        QCOMPARE(statusName(hezhang::permissionFromDump(dump, userId)), expected);
    }

    // The realistic large dump reads exactly like the package dump it was built around.
    void largeDumpReadsLikeItsCore() {
        LOAD_FIXTURE(core, "dumpsys/multi_user_sections.txt");
        const QString large = test::largePackageDump(core);
        // Guards the test itself: if the generated dump shrank below 512000 characters, the checks
        // that follow would pass without covering a large input.
        QVERIFY(large.size() >= 500 * 1024);
        QCOMPARE(text(dumpVersionName(large)), QStringLiteral("4.5.3"));
        QCOMPARE(text(dumpVersionCode(large)), QStringLiteral("1250"));
        QVERIFY(dumpDeclaresPermission(large));
        QCOMPARE(statusName(hezhang::permissionFromDump(large, 0)), QStringLiteral("granted"));
        QCOMPARE(statusName(hezhang::permissionFromDump(large, 10)), QStringLiteral("denied"));
        // User 11 has no section in the core, so this answer comes from the general line. It would
        // change if the added text held a line or header mistaken for that user's.
        QCOMPARE(statusName(hezhang::permissionFromDump(large, 11)), QStringLiteral("granted"));
    }

    void parseVersion_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "4.5.1"
                               << "4.5.1";
        QTest::newRow("two-digit patch") << "4.5.10"
                                         << "4.5.10";
        QTest::newRow("suffix") << "4.5.1-beta"
                                << "4.5.1";
        // Reading stops after the third part, so the long date-like number neither changes the
        // result nor has to fit anywhere.
        QTest::newRow("fourth part ignored") << "4.5.3.20250310"
                                             << "4.5.3";
        QTest::newRow("padded") << " 4.5.3\t"
                                << "4.5.3";
        QTest::newRow("leading zeros") << "04.05.01"
                                       << "4.5.1";
        QTest::newRow("ill-formed suffix") << "4.5.1" + QString(QChar(0xD800)) << "4.5.1";
        // Three parts are required. A missing patch is not filled in as 0, because that would
        // invent a version that the later comparison relies on.
        QTest::newRow("two parts") << "4.5" << kNone;
        QTest::newRow("leading letter") << "v4.5.1" << kNone;
        // One part that does not fit makes the whole version absent, where a value of 0 or a
        // clamped one would give a false comparison.
        QTest::newRow("part beyond 64 bits") << "4.5.99999999999999999999" << kNone;
        QTest::newRow("empty") << "" << kNone;
        QTest::newRow("absent") << kNone << kNone;
    }

    void parseVersion() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(text(hezhang::parseVersion(maybe(name))), expected);
    }

    // The reasons show the order of the checks: the name must parse, then reach 4.5.1, and only
    // then is the code looked at. So 4.4.9 without a code is reported as too old, not as having an
    // unreadable code.
    void evaluateVersion_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("compatible");
        QTest::addColumn<QString>("reason");

        QTest::newRow("minimum") << "4.5.1"
                                 << "1212" << true << "版本达到最低要求";
        QTest::newRow("newer") << "4.6.0"
                               << "1300" << true << "版本高于最低要求";
        // The patch counts as the number 10. Reading a single digit would give 4.5.1 and the
        // reason for an exact match.
        QTest::newRow("4.5.10 is newer than 4.5.1") << "4.5.10"
                                                    << "1300" << true << "版本高于最低要求";
        // The suffix is dropped before comparing, so a beta of the minimum counts as equal to it,
        // provided that its code reaches 1212.
        QTest::newRow("beta of the minimum") << "4.5.1-beta"
                                             << "1212" << true << "版本达到最低要求";
        QTest::newRow("code one short") << "4.5.1"
                                        << "1211" << false << "versionCode 低于 1212";
        // A higher name does not make up for a low code: both conditions have to hold.
        QTest::newRow("new name, old code") << "5.0.0"
                                            << "1000" << false << "versionCode 低于 1212";
        // A negative code is a number like any other and falls below 1212. It is not treated as
        // missing, which would give a different reason.
        QTest::newRow("negative code") << "4.5.3"
                                       << "-1" << false << "versionCode 低于 1212";
        QTest::newRow("old name without code") << "4.4.9" << kNone << false << "版本低于 4.5.1";
        QTest::newRow("old name, high code") << "4.4.9"
                                             << "5000" << false << "版本低于 4.5.1";
        QTest::newRow("new name without code")
            << "4.5.3" << kNone << false << "versionCode 无法可靠解析";
        QTest::newRow("unparsable name") << "4.5"
                                         << "1250" << false << "versionName 无法可靠解析";
        QTest::newRow("no name") << kNone << "1250" << false << "versionName 无法可靠解析";
    }

    void evaluateVersion() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(bool, compatible);
        QFETCH(QString, reason);
        // The conversion is not checked, so the code cells must hold kNone or a valid number; a
        // typing error would silently become 0.
        const std::optional<qint64> versionCode =
            code == kNone ? std::nullopt : std::optional<qint64>(code.toLongLong());
        const VersionVerdict verdict = hezhang::evaluateVersion(maybe(name), versionCode);
        QCOMPARE(verdict.compatible, compatible);
        // The reason is compared word for word, so a change to its wording has to be made in the
        // table as well.
        QCOMPARE(verdict.reason, reason);
    }

    // Every text that names the minimum version is built from the two constants.
    void minimumVersionTexts() {
        // The three forms are spelled out here on purpose as literals. Raising the minimum means
        // editing them, along with the rows of evaluateVersion_data() that sit on the border.
        QCOMPARE(minimumVersionName(), QStringLiteral("4.5.1"));
        QCOMPARE(minimumVersionText(), QStringLiteral("4.5.1-1212"));
        QCOMPARE(minimumVersionInLog(), QStringLiteral("4.5.1（1212）"));
    }

    // The security switch is read from a Xiaomi phone's properties only.
    void securitySwitch_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("expected");

        // The leading line end keeps the property on a line of its own even when the text it is
        // appended to lacks a final line end.
        const QString off = QStringLiteral("\n[persist.security.adbinput]: [0]\n");
        QTest::newRow("HyperOS, switch off") << "@getprop/xiaomi_hyperos2_secure_off.txt"
                                             << "off";
        QTest::newRow("MIUI, switch on") << "@getprop/xiaomi_miui125_secure_on.txt"
                                         << "on";
        QTest::newRow("Xiaomi without the property") << "@getprop/xiaomi_hyperos2.txt"
                                                     << "unknown";
        QTest::newRow("Xiaomi, CRLF, without the property") << "@getprop/xiaomi_miui125_crlf.txt"
                                                            << "unknown";
        QTest::newRow("Redmi, switch off") << "[ro.product.manufacturer]: [Redmi]\n" + off << "off";
        // A value outside the known ones gives unknown, not on. Guessing would report a state that
        // the phone did not state.
        QTest::newRow("Xiaomi, odd value")
            << "[ro.product.manufacturer]: [Xiaomi]\n[persist.security.adbinput]: [true]\n"
            << "unknown";
        // An X stands in place of the first dot. If the key were used unescaped as a regular
        // expression, the dot would match it and the result would be off.
        QTest::newRow("Xiaomi, key with other characters for the dots")
            << "[ro.product.manufacturer]: [Xiaomi]\n[persistXsecurity.adbinput]: [0]\n"
            << "unknown";
        // Other makers have no such switch, whatever the property says.
        QTest::newRow("OPPO with the property")
            << "@getprop/oppo_coloros15.txt|" + off << "unknown";
        QTest::newRow("vivo with the property")
            << "@getprop/vivo_originos4.txt|" + off << "unknown";
    }

    void securitySwitch() {
        QFETCH(QString, properties);
        QFETCH(QString, expected);
        // "@file|extra": the fixture followed by extra lines.
        QString text = properties;
        if (properties.startsWith(QLatin1Char('@'))) {
            const qsizetype bar = properties.indexOf(QLatin1Char('|'));
            // Without a bar the length is -1, which for mid() means the rest of the string. With
            // "@a|b" the bar is at 2, so one character from position 1 gives "a", and the extra
            // part starts at 3.
            const QString file = properties.mid(1, bar < 0 ? -1 : bar - 1);
            LOAD_FIXTURE(fixture, file);
            text = fixture + (bar < 0 ? QString() : properties.mid(bar + 1));
        }
        // The device has to be described first, because the switch is judged from that description
        // together with the raw properties. Both must come from the same text, or the maker and
        // the property would not belong together.
        const AdbDevice described = describeFromProperties(AdbDevice{}, text);
        QCOMPARE(switchName(adbSecuritySwitch(described, text)), expected);
    }
};

// Runs the slots without creating an application object, so a test added here cannot rely on an
// event loop. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_APPLESS_MAIN(TestInspectionParsing)
#include "test_inspection_parsing.moc"

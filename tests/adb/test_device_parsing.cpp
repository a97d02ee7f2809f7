/*
 * Checks how adb's text output becomes AdbDevice values: first the device list, then single
 * properties, the ROM family, and the names shown for a phone. A slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row. Input is either a recorded
 * fixture or text built in place, often with prop(). Device lists and ROMs are flattened to one
 * line by summary() and romSummary(), so a row can state its expected result as plain text. The
 * slots share no state and need no particular order.
 */
#include "Fixtures.h"

#include "adb/DeviceParsing.h"

#include <QTest>

using namespace hezhang;

namespace {

// "serial/state/model" per device, "; " between devices: one readable line per listing.
QString summary(const QList<AdbDevice>& devices) {
    QStringList parts;
    for (const AdbDevice& d : devices) {
        // An unknown model leaves the last slash bare, so "abc/ready/" states that the model is
        // empty.
        parts.append(d.serial + QLatin1Char('/') + stateName(d.state) + QLatin1Char('/') + d.model);
    }
    // No devices join to an empty string, which is what the "header only" and "empty output" rows
    // expect.
    return parts.join(QStringLiteral("; "));
}

// "ColorOS 15", "MIUI -" for a family without a number, "none" when nothing is recognised.
QString romSummary(const std::optional<RomInfo>& rom) {
    // Three results have to stay apart: no family at all, a family without a number, and a family
    // with one. Both optionals are therefore tested before they are read.
    if (!rom) {
        return QStringLiteral("none");
    }
    return rom->name + QLatin1Char(' ') +
           (rom->majorVersion ? QString::number(*rom->majorVersion) : QStringLiteral("-"));
}

// One line as getprop prints it, line end included, so calls can be added up into a listing:
// prop("k", "v") is "[k]: [v]\n". The value is read as UTF-8 because market names may be Chinese.
// The two-argument arg() fills both places in one pass, so a "%2" inside a key would not be
// replaced.
QString prop(const char* key, const char* value) {
    return QStringLiteral("[%1]: [%2]\n").arg(QLatin1String(key), QString::fromUtf8(value));
}

} // namespace

class TestDeviceParsing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deviceListFixtures_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("expected");

        QTest::newRow("one ready phone") << "devices/one_ready.txt"
                                         << "n311r05e/ready/M2012K11AC";
        QTest::newRow("Windows form without usb:") << "devices/one_ready_windows.txt"
                                                   << "n311r05e/ready/M2012K11AC";
        QTest::newRow("unauthorized, no model") << "devices/unauthorized.txt"
                                                << "UKQK8HZH99PBSCTW/unauthorized/";
        QTest::newRow("offline") << "devices/offline.txt"
                                 << "R5CX10ABCDE/offline/SM S9210";
        // Entries keep the order adb printed them in, and phones that are not ready stay in the
        // list between the ready ones.
        QTest::newRow("several phones, in output order")
            << "devices/several.txt"
            << "n311r05e/ready/M2012K11AC; 10AE8J1YJA000B7/unauthorized/; "
               "a1b2c3d4/ready/Redmi Note 12 5G; 192.168.1.23:5555/offline/PJD110";
        QTest::newRow("recovery and sideload are listed as unsupported")
            << "devices/recovery_sideload.txt"
            << "n311r05e/unsupported/M2012K11AC; UKQK8HZH99PBSCTW/unsupported/PKB110";
        // The same "unsupported" as for recovery above; what sets this case apart is the state
        // word, checked in stateWordsAndEmulators().
        QTest::newRow("no permissions") << "devices/no_permissions.txt"
                                        << "4c1d2f8a/unsupported/";
        QTest::newRow("CRLF line ends")
            << "devices/crlf.txt"
            << "n311r05e/ready/M2012K11AC; 10AE8J1YJA000B7/unauthorized/";
        QTest::newRow("header only") << "devices/header_only.txt"
                                     << "";
    }

    void deviceListFixtures() {
        QFETCH(QString, fixture);
        QFETCH(QString, expected);
        // Stops the row when the file cannot be read. Without that check the null text would parse
        // like empty output, and the row expecting no devices would pass for the wrong reason.
        LOAD_FIXTURE(output, fixture);
        QCOMPARE(summary(parseDeviceList(output)), expected);
    }

    // Most rows leave out the "List of devices attached" header: the parser must not depend on it,
    // and must not report it as a device when it is there.
    void deviceListEdges_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty output") << ""
                                      << "";
        // A serial without a state says nothing usable, so "n311r05e" is dropped while the line
        // after it still counts.
        QTest::newRow("line of one field is skipped")
            << "List of devices attached\nn311r05e\nabc device\n"
            << "abc/ready/";
        QTest::newRow("tab separated, no attributes") << "emulator-5554\tdevice\n"
                                                      << "emulator-5554/ready/";
        // The last model: attribute replaces earlier ones, and adb's underscores turn back into
        // spaces: "Second_One" reads "Second One".
        QTest::newRow("later model: wins") << "abc device model:First model:Second_One\n"
                                           << "abc/ready/Second One";
        QTest::newRow("model: with nothing after it") << "abc device model:\n"
                                                      << "abc/ready/";
        // "Device" with a capital is not "device". A line with an unknown state word is still
        // reported, as unsupported, so the phone does not vanish from the list.
        QTest::newRow("state words are exact") << "a Device\nc host\nd rescue\n"
                                               << "a/unsupported/; c/unsupported/; d/unsupported/";
        // States that adb passes through on the way to a connection are folded into the nearest
        // lasting one: authorizing into unauthorized, connecting into offline.
        QTest::newRow("authorizing and connecting")
            << "a authorizing usb:1-1 transport_id:3\nb connecting\n"
            << "a/unauthorized/; b/offline/";
        // Cutting the line at its first space would give the serial "adb-R5CT1234" and the state
        // "(2)._adb-tls-connect._tcp". The serial has to run up to the state word instead.
        QTest::newRow("a wireless serial with a space")
            << "List of devices attached\n"
               "adb-R5CT1234 (2)._adb-tls-connect._tcp device product:r0qzhx model:SM_S9010 "
               "device:r0q transport_id:4\n"
            << "adb-R5CT1234 (2)._adb-tls-connect._tcp/ready/SM S9010";
        // The serial is how adb is told which phone is meant, so its two spaces must not be folded
        // into one.
        QTest::newRow("spaces inside a serial are kept as printed")
            << "adb-R5CT1234  (2)\toffline\n"
            << "adb-R5CT1234  (2)/offline/";
        // The parser does not remove duplicates; code that treats serials as unique keys has to
        // allow for this.
        QTest::newRow("a repeated line is reported twice") << "abc device\nabc device\n"
                                                           << "abc/ready/; abc/ready/";
        // U+D800 is half of a surrogate pair and not valid text alone. It comes out as the
        // replacement character, and the lines before and after it are read as usual.
        QTest::newRow("ill-formed text loses no other line")
            << "a device\n" + QString(QChar(0xD800)) + " offline\nc device\n"
            << "a/ready/; " + QString(QChar::ReplacementCharacter) + "/offline/; c/ready/";
        // Lines of nothing but blanks or a carriage return give no entry. In the remaining line
        // the two leading spaces belong to the serial, while the padding before the state and the
        // spaces after it are dropped.
        QTest::newRow("blank lines; a space before a serial is part of it")
            << "\r\n   \n  abc   offline  \r\n\n"
            << "  abc/offline/";
        // A recorded form of the same rule: one leading space is kept, the eight spaces before the
        // state are only padding. Trimming the whole line first would lose the real serial.
        QTest::newRow("a tablet's serial starting with a space")
            << "List of devices attached\n GS101200400611        device usb:17825792X "
               "product:rk3288 model:rk3288 device:rk3288\n\n"
            << " GS101200400611/ready/rk3288";
        // Both carriage returns have to go. With one left over, the state would be "device\r",
        // which is not an exact state word and would read as unsupported.
        QTest::newRow("CRCRLF line ends") << "List of devices attached\r\r\nabc\tdevice\r\r\n"
                                             "def offline\r\r\n\r\r\n"
                                          << "abc/ready/; def/offline/";
        // Old adb prints what it does with its server on standard output, inside the listing.
        QTest::newRow("server start messages")
            << "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
               "List of devices attached\nabc device\n\n"
            << "abc/ready/";
        QTest::newRow("older server start messages, CRLF")
            << "* daemon not running. starting it now on port 5037 *\r\n"
               "* daemon started successfully *\r\nList of devices attached\r\nabc device\r\n"
            << "abc/ready/";
        // These lines do not begin with an asterisk, so skipping lines by that sign alone would
        // not be enough here.
        QTest::newRow("server version messages")
            << "adb server version (32) doesn't match this client (36); killing...\n"
               "adb server is out of date.  killing...\n* daemon started successfully\n"
               "List of devices attached\nabc device\n"
            << "abc/ready/";
    }

    void deviceListEdges() {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(summary(parseDeviceList(output)), expected);
    }

    // The state as adb printed it, and what the screen makes of it.
    void stateWordsAndEmulators_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stateWord");
        QTest::addColumn<bool>("lacksUsbPermission");
        QTest::addColumn<bool>("emulator");
        // The state is two words, followed by free text with spaces, brackets and even
        // "device.html" in it. None of that may end up in the state word or be taken for the state
        // "device".
        QTest::newRow("no permissions, today's words")
            << "4c1d2f8a               no permissions (missing udev rules? user is in the "
               "plugdev group); see [http://developer.android.com/tools/device.html] usb:1-1 "
               "transport_id:2"
            << "no permissions" << true << false;
        // adb prints question marks where it cannot read the serial; the line still has to yield
        // an entry with its state.
        QTest::newRow("no permissions, older adb") << "????????????\tno permissions"
                                                   << "no permissions" << true << false;
        QTest::newRow("emulator") << "emulator-5554          device product:sdk_gphone64_x86_64 "
                                     "model:sdk_gphone64_x86_64 device:emu64xa transport_id:1"
                                  << "device" << false << true;
        // After "emulator-" everything must be a digit: 5554 in the row above qualifies, 55x4 does
        // not.
        QTest::newRow("not an emulator's name") << "emulator-55x4 device"
                                                << "device" << false << false;
        QTest::newRow("a network phone") << "192.168.1.23:5555 offline"
                                         << "offline" << false << false;
    }

    void stateWordsAndEmulators() {
        QFETCH(QString, line);
        QFETCH(QString, stateWord);
        QFETCH(bool, lacksUsbPermission);
        QFETCH(bool, emulator);
        const QList<AdbDevice> devices = parseDeviceList(line);
        // A failed QCOMPARE returns from the slot, so devices[0] below is not reached when the
        // list is empty.
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0].stateWord, stateWord);
        QCOMPARE(devices[0].lacksUsbPermission(), lacksUsbPermission);
        QCOMPARE(devices[0].isEmulator(), emulator);
    }

    // A listing fills in serial, state and model only. Maker, Android version and ROM stay empty
    // until describeFromProperties() has read the phone's properties. With neither maker nor model
    // known, displayName() falls back to the general "Android 手机".
    void listedDeviceIsNotYetDescribed() {
        LOAD_FIXTURE(output, "devices/unauthorized.txt");
        const QList<AdbDevice> devices = parseDeviceList(output);
        QCOMPARE(devices.size(), 1);
        QVERIFY(devices[0].manufacturer.isEmpty());
        QVERIFY(devices[0].androidVersion.isEmpty());
        QVERIFY(!devices[0].rom.has_value());
        QCOMPARE(devices[0].displayName(), QStringLiteral("Android 手机"));
    }

    void readProperty_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // Holds the wanted key next to a longer one that begins with it, so that the "present" row
        // also shows the right line being picked.
        const QString listing = prop("ro.product.manufacturer", "Xiaomi") +
                                prop("ro.product.model", "M2012K11AC") +
                                prop("ro.product.model.for_attestation", "other");
        QTest::newRow("present") << listing << "ro.product.model"
                                 << "M2012K11AC";
        // An absent key and an empty value both read as an empty string, so a caller cannot tell
        // them apart; compare the "empty value" row.
        QTest::newRow("absent") << listing << "ro.build.version.release"
                                << "";
        // Here the exact key is missing, so a comparison by prefix would wrongly return "x".
        QTest::newRow("longer key sharing the prefix is another key")
            << prop("ro.product.model.for_attestation", "x") << "ro.product.model"
            << "";
        // If the key were used as a pattern without escaping, each dot would match the X and
        // "fake" would come back.
        QTest::newRow("dots are literal") << prop("roXproductXmodel", "fake") << "ro.product.model"
                                          << "";
        // The false match stands first, so this also fails if the search gives up at, or settles
        // for, the first similar line.
        QTest::newRow("dots are literal, real line later")
            << prop("ro_product_model", "fake") + prop("ro.product.model", "real")
            << "ro.product.model"
            << "real";
        // Plus, star, brackets and dollar must stand for themselves. The "]" inside the key must
        // not be taken for the end of the key either.
        QTest::newRow("other metacharacters in the key")
            << prop("a+b(c)*[d]$", "odd") << "a+b(c)*[d]$"
            << "odd";
        QTest::newRow("value trimmed") << prop("k", "  V125 \t") << "k"
                                       << "V125";
        QTest::newRow("empty value") << prop("k", "") << "k"
                                     << "";
        // The value ends at the last bracket of the line, not at the first: stopping early would
        // give "a [b".
        QTest::newRow("brackets inside the value")
            << prop("persist.sys.usb.config", "a [b] c") << "persist.sys.usb.config"
            << "a [b] c";
        QTest::newRow("first of two lines wins") << prop("k", "one") + prop("k", "two") << "k"
                                                 << "one";
        // The line begins with a space, so "[k]" is not at its start and does not count as a key.
        QTest::newRow("key must start the line") << QStringLiteral(" [k]: [v]\n") << "k"
                                                 << "";
        QTest::newRow("CRLF line ends")
            << QStringLiteral("[a]: [1]\r\n[ro.product.model]: [PKB110]\r\n[b]: [2]\r\n")
            << "ro.product.model"
            << "PKB110";
        // Both carriage returns follow the closing bracket; neither may keep the value from being
        // found or become part of it.
        QTest::newRow("CRCRLF line ends")
            << QStringLiteral("[ro.product.model]: [PKB110]\r\r\n") << "ro.product.model"
            << "PKB110";
        QTest::newRow("last line without line end") << QStringLiteral("[k]: [v]") << "k"
                                                    << "v";
        // The first line has no closing bracket, so it holds no value. Searching on for one would
        // return text reaching into the [j] line.
        QTest::newRow("value does not run into the next line")
            << QStringLiteral("[k]: [v\n[j]: [w]\n") << "k"
            << "";
        // Text holding half a surrogate pair is refused as a whole by checks for valid UTF-16. The
        // damage must stay with its own line, so that [k] can still be read.
        QTest::newRow("lone surrogate elsewhere in the listing")
            << QStringLiteral("[bad]: [") + QChar(0xD800) + QStringLiteral("]\n[k]: [v]\n") << "k"
            << "v";
    }

    void readProperty() {
        QFETCH(QString, properties);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The qualifier is needed: inside the class the plain name finds this slot, which takes no
        // arguments, and hides the function under test.
        QCOMPARE(hezhang::readProperty(properties, key), expected);
    }

    void detectRom_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("expected");

        // The leading "@" marks a row as a fixture path instead of literal properties. The two
        // cannot be confused, since the property lines built here begin with "[".
        const auto file = [](const char* name) {
            return QStringLiteral("@getprop/") + QLatin1String(name);
        };
        QTest::newRow("MIUI 12.5") << file("xiaomi_miui125.txt") << "MIUI 12";
        QTest::newRow("MIUI 12.5, CRLF") << file("xiaomi_miui125_crlf.txt") << "MIUI 12";
        // The more specific name has to win where a phone still carries the older one as well.
        QTest::newRow("HyperOS beside the old MIUI name")
            << file("xiaomi_hyperos2.txt") << "HyperOS 2";
        QTest::newRow("ColorOS 15") << file("oppo_coloros15.txt") << "ColorOS 15";
        QTest::newRow("ColorOS 16") << file("oppo_coloros16.txt") << "ColorOS 16";
        QTest::newRow("OnePlus reads as ColorOS") << file("oneplus_coloros15.txt") << "ColorOS 15";
        QTest::newRow("old OPPO through opporom")
            << file("oppo_coloros7_opporom.txt") << "ColorOS 7";
        QTest::newRow("vivo") << file("vivo_originos4.txt") << "none";
        // Recorded from real phones.
        QTest::newRow("Redmi Note 14 5G") << file("redmi_note14_5g_hyperos2.txt") << "HyperOS 2";
        QTest::newRow("Xiaomi 12S") << file("xiaomi_12s_miui13.txt") << "MIUI 13";
        QTest::newRow("POCO X5 Pro 5G") << file("poco_x5pro_miui14.txt") << "MIUI 14";
        QTest::newRow("Xiaomi Pad 6") << file("xiaomi_pad6_hyperos2.txt") << "HyperOS 2";
        QTest::newRow("Honor View 10") << file("honor_view10_emui8.txt") << "none";
        // This family has no name of its own here: the phone is reported as ColorOS, as the
        // OnePlus row above is.
        QTest::newRow("OnePlus 11 5G") << file("oneplus11_oxygenos13.txt") << "ColorOS 13";
        QTest::newRow("Samsung") << file("samsung_oneui61.txt") << "none";

        QTest::newRow("MIUI V14") << prop("ro.miui.ui.version.name", "V14") << "MIUI 14";
        // A two-digit number such as 14 is taken as it is, while a longer one loses its last
        // digit: 140 / 10 = 14.
        QTest::newRow("MIUI V140") << prop("ro.miui.ui.version.name", "V140") << "MIUI 14";
        // 816 / 10 = 81, although 81 is itself still large; repeating the division until the
        // number looked plausible would give 8.
        QTest::newRow("MIUI V816 is divided once")
            << prop("ro.miui.ui.version.name", "V816") << "MIUI 81";
        QTest::newRow("MIUI V1250 is divided once only")
            << prop("ro.miui.ui.version.name", "V1250") << "MIUI 125";
        // The property alone is enough to name the family; only the number stays unknown.
        QTest::newRow("MIUI without digits") << prop("ro.miui.ui.version.name", "Vx") << "MIUI -";
        // Twenty nines exceed the largest 64-bit number, about 1.8 * 10^19. The number is then
        // given up, not wrapped round or cut, and the family is kept.
        QTest::newRow("number beyond 64 bits")
            << prop("ro.miui.ui.version.name", "V99999999999999999999") << "MIUI -";
        // The number ends at the first dot: "V15.0.0" gives 15.
        QTest::newRow("ColorOS wins over MIUI") << prop("ro.miui.ui.version.name", "V125") +
                                                       prop("ro.build.version.oplusrom", "V15.0.0")
                                                << "ColorOS 15";
        // The opporom line comes first in the listing, so the choice goes by key and not by
        // position.
        QTest::newRow("oplusrom wins over opporom")
            << prop("ro.build.version.opporom", "V7.2") + prop("ro.build.version.oplusrom", "V13.1")
            << "ColorOS 13";
        // A key that is there but empty must not end the search, or the phone would have no ROM at
        // all.
        QTest::newRow("empty oplusrom falls back to opporom")
            << prop("ro.build.version.oplusrom", "") + prop("ro.build.version.opporom", "V11")
            << "ColorOS 11";
        // Again the losing line comes first. Taken alone, V816 would give "MIUI 81", as in the row
        // above.
        QTest::newRow("HyperOS wins over MIUI")
            << prop("ro.miui.ui.version.name", "V816") + prop("ro.mi.os.version.name", "OS1.0")
            << "HyperOS 1";
        QTest::newRow("nothing") << ""
                                 << "none";
    }

    void detectRom() {
        QFETCH(QString, properties);
        QFETCH(QString, expected);
        if (properties.startsWith(QLatin1Char('@'))) {
            // The macro expands to a declaration and a check, so it needs the braces of this
            // branch; mid(1) drops the "@".
            LOAD_FIXTURE(listing, properties.mid(1));
            QCOMPARE(romSummary(hezhang::detectRom(listing)), expected);
        } else {
            QCOMPARE(romSummary(hezhang::detectRom(properties)), expected);
        }
    }

    // The last column is the model code to show after the name. It is empty where the display name
    // already contains the code, so that the code is not shown twice.
    void describeFromFixtures_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("codeAfterName");

        QTest::newRow("MIUI") << "xiaomi_miui125.txt"
                              << "Xiaomi"
                              << "M2012K11AC"
                              << "11"
                              << "Xiaomi M2012K11AC"
                              << "";
        QTest::newRow("MIUI, CRLF") << "xiaomi_miui125_crlf.txt"
                                    << "Xiaomi"
                                    << "M2012K11AC"
                                    << "11"
                                    << "Xiaomi M2012K11AC"
                                    << "";
        QTest::newRow("HyperOS") << "xiaomi_hyperos2.txt"
                                 << "Xiaomi"
                                 << "24129PN74C"
                                 << "15"
                                 << "Xiaomi 24129PN74C"
                                 << "";
        QTest::newRow("ColorOS 16") << "oppo_coloros16.txt"
                                    << "OPPO"
                                    << "PLK110"
                                    << "16"
                                    << "OPPO PLK110"
                                    << "";
        QTest::newRow("OnePlus") << "oneplus_coloros15.txt"
                                 << "OnePlus"
                                 << "PJD110"
                                 << "15"
                                 << "OnePlus PJD110"
                                 << "";
        QTest::newRow("vivo") << "vivo_originos4.txt"
                              << "vivo"
                              << "V2309A"
                              << "14"
                              << "vivo V2309A"
                              << "";
        // The maker is shown in the letter case the phone reports, here lower case.
        QTest::newRow("Samsung") << "samsung_oneui61.txt"
                                 << "samsung"
                                 << "SM-S9210"
                                 << "14"
                                 << "samsung SM-S9210"
                                 << "";
        // Market names, from phones recorded by their owners (see getprop/SOURCES.md).
        QTest::newRow("Redmi Note 14 5G") << "redmi_note14_5g_hyperos2.txt"
                                          << "Xiaomi"
                                          << "24094RAD4G"
                                          << "15"
                                          << "Redmi Note 14 5G"
                                          << "24094RAD4G";
        QTest::newRow("Xiaomi 12S") << "xiaomi_12s_miui13.txt"
                                    << "Xiaomi"
                                    << "2206123SC"
                                    << "12"
                                    << "Xiaomi 12S"
                                    << "2206123SC";
        // Its product partition names the Chinese twin; the product's own key comes first.
        QTest::newRow("POCO X5 Pro 5G") << "poco_x5pro_miui14.txt"
                                        << "Xiaomi"
                                        << "22101320G"
                                        << "12"
                                        << "POCO X5 Pro 5G"
                                        << "22101320G";
        QTest::newRow("Xiaomi Pad 6") << "xiaomi_pad6_hyperos2.txt"
                                      << "Xiaomi"
                                      << "23043RP34G"
                                      << "14"
                                      << "Xiaomi Pad 6"
                                      << "23043RP34G";
        // The maker is HUAWEI, yet the name starts with a brand of its own, so the maker is not
        // put in front of it.
        QTest::newRow("Honor View 10, made by HUAWEI") << "honor_view10_emui8.txt"
                                                       << "HUAWEI"
                                                       << "BKL-L09"
                                                       << "8.0.0"
                                                       << "Honor View 10"
                                                       << "BKL-L09";
        QTest::newRow("OnePlus 11 5G") << "oneplus11_oxygenos13.txt"
                                       << "OnePlus"
                                       << "CPH2451"
                                       << "13"
                                       << "OnePlus 11 5G"
                                       << "CPH2451";
        QTest::newRow("OPPO through its older key") << "oppo_coloros7_opporom.txt"
                                                    << "OPPO"
                                                    << "PDEM30"
                                                    << "10"
                                                    << "OPPO Find X2 Pro"
                                                    << "PDEM30";
    }

    void describeFromFixtures() {
        QFETCH(QString, fixture);
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(QString, release);
        QFETCH(QString, displayName);
        QFETCH(QString, codeAfterName);
        LOAD_FIXTURE(listing, QStringLiteral("getprop/") + fixture);

        // The model differs from every expected one, so a row passes only if the phone's own
        // property has replaced it.
        const AdbDevice listed{QStringLiteral("n311r05e"),
                               AdbDeviceState::ready,
                               QStringLiteral("listed model"),
                               {},
                               {},
                               std::nullopt};
        const AdbDevice d = describeFromProperties(listed, listing);
        // Serial and state are not among the properties and must be carried over from the listed
        // device.
        QCOMPARE(d.serial, listed.serial);
        QCOMPARE(stateName(d.state), stateName(listed.state));
        QCOMPARE(d.manufacturer, manufacturer);
        QCOMPARE(d.model, model);
        QCOMPARE(d.androidVersion, release);
        QCOMPARE(d.displayName(), displayName);
        QCOMPARE(d.modelCodeAfterName(), codeAfterName);
        // Shows just that both functions agree on the same text; which ROM is right for a fixture
        // is settled in detectRom_data().
        QCOMPARE(d.rom, hezhang::detectRom(listing));
    }

    // Which market name is read, and how the name is made from it and the maker.
    void marketNames_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("codeAfterName");

        const QString xiaomi =
            prop("ro.product.manufacturer", "Xiaomi") + prop("ro.product.model", "23127PN0CC");
        const QString onePlus = prop("ro.product.manufacturer", "OnePlus");
        QTest::newRow("without a market name: maker and code") << xiaomi << "Xiaomi 23127PN0CC"
                                                               << "";
        // The vendor's line stands first in the listing, yet the product's key is chosen: keys
        // have a fixed rank.
        QTest::newRow("product's key before vendor's")
            << xiaomi + prop("ro.product.vendor.marketname", "Vendor Name") +
                   prop("ro.product.marketname", "Redmi Note 13 5G")
            << "Redmi Note 13 5G"
            << "23127PN0CC";
        // A value of one space counts as empty too, since values are trimmed, so the search passes
        // two keys before it finds a name.
        QTest::newRow("empty values are skipped, down to odm's")
            << xiaomi + prop("ro.product.marketname", "") +
                   prop("ro.product.vendor.marketname", " ") +
                   prop("ro.product.odm.marketname", "Redmi Note 13 5G")
            << "Redmi Note 13 5G"
            << "23127PN0CC";
        // "Mate" is not a known brand, so the name alone would not say who made the phone.
        QTest::newRow("the maker before a name without a brand")
            << prop("ro.product.manufacturer", "HUAWEI") + prop("ro.product.model", "BRA-AL00") +
                   prop("ro.config.marketing_name", "Mate 60 Pro")
            << "HUAWEI Mate 60 Pro"
            << "BRA-AL00";
        // Brands are recognised in any letter case, but the name is shown as the phone spells it.
        QTest::newRow("a brand in another letter case")
            << xiaomi + prop("ro.product.marketname", "REDMI Note 13 5G") << "REDMI Note 13 5G"
            << "23127PN0CC";
        // "Pocolo" begins with the letters of the brand POCO without being that word, so the maker
        // is still put in front.
        QTest::newRow("a brand only as a whole word")
            << xiaomi + prop("ro.product.marketname", "Pocolo 1") << "Xiaomi Pocolo 1"
            << "23127PN0CC";
        // The Chinese name counts as a brand as well; otherwise the result would be "OnePlus 一加
        // Ace 3".
        QTest::newRow("a Chinese brand") << onePlus + prop("ro.product.model", "PJE110") +
                                                prop("ro.vendor.oplus.market.name", "一加 Ace 3")
                                         << "一加 Ace 3"
                                         << "PJE110";
        // The older key comes first in the text and still loses. The name found already begins
        // with the maker, which is not repeated.
        QTest::newRow("OPPO's newer key before its older one")
            << onePlus + prop("ro.product.model", "MT2110") + prop("ro.oppo.market.name", "Old") +
                   prop("ro.vendor.oplus.market.name", "OnePlus 9RT 5G")
            << "OnePlus 9RT 5G"
            << "MT2110";
        // Such a market name tells nothing new, so the result is the same as without one: maker
        // and code, and no code after it.
        QTest::newRow("a market name that is the code")
            << onePlus + prop("ro.product.model", "NE2211") +
                   prop("ro.vendor.oplus.market.name", "NE2211")
            << "OnePlus NE2211"
            << "";
        QTest::newRow("no maker") << prop("ro.product.marketname", "Pixel 9 Pro") << "Pixel 9 Pro"
                                  << "";
    }

    void marketNames() {
        QFETCH(QString, properties);
        QFETCH(QString, displayName);
        QFETCH(QString, codeAfterName);
        // Starting from an empty device, the names can come from the row's properties only.
        const AdbDevice d = describeFromProperties(AdbDevice{}, properties);
        QCOMPARE(d.displayName(), displayName);
        QCOMPARE(d.modelCodeAfterName(), codeAfterName);
    }

    // Model, maker and version are replaced even when the new listing lacks them, since old values
    // could mislead. The ROM is the exception: it changes only when a new one is recognised.
    void describeReplacesListedValues() {
        const AdbDevice listed{QStringLiteral("UKQK8HZH99PBSCTW"),
                               AdbDeviceState::ready,
                               QStringLiteral("PKB110"),
                               {},
                               {},
                               RomInfo{QStringLiteral("ColorOS"), 15}};

        // No model property: the listed model is dropped, the maker alone names the phone.
        const AdbDevice noModel = describeFromProperties(
            listed, prop("ro.product.manufacturer", "OPPO") + prop("ro.product.odm.model", "x"));
        // "ro.product.odm.model" is present but does not stand in for the missing
        // "ro.product.model".
        QCOMPARE(noModel.model, QString());
        QCOMPARE(noModel.displayName(), QStringLiteral("OPPO"));
        // Nothing recognised this time: the ROM known before stays.
        QCOMPARE(noModel.rom, listed.rom);

        // A recognised ROM replaces the earlier one.
        const AdbDevice miui =
            describeFromProperties(listed, prop("ro.miui.ui.version.name", "V14"));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(miui.rom, (RomInfo{QStringLiteral("MIUI"), 14}));

        // An empty listing clears the listed model "PKB110" too, which leaves only the general
        // name.
        const AdbDevice empty = describeFromProperties(listed, QString());
        QCOMPARE(empty.displayName(), QStringLiteral("Android 手机"));
        QVERIFY(empty.androidVersion.isEmpty());
    }
};

// No application object is created, as parsing text and reading files need none. The .moc include
// after it is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_APPLESS_MAIN(TestDeviceParsing)
#include "test_device_parsing.moc"

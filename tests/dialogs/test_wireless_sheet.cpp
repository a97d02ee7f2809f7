// The wireless sheet: what each state of the session shows, what its controls hand on, and
// the sheet over the real controller (it opens the session and closes with it).
#include "ControllerRig.h"

#include "design/HezhangButton.h"
#include "design/ModalHost.h"
#include "design/Notice.h"
#include "design/QrCode.h"
#include "design/TextLabel.h"
#include "ui/TutorialSheet.h"
#include "ui/WirelessSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace hezhang;
using namespace hezhang::test;

namespace {

// The payload is filled whenever the mode is qr, even when the status is qrUnavailable. In that
// row the sheet has to hide the code because of the session's state, not because there is nothing
// to draw.
WirelessSession sessionOf(WirelessMode mode, WirelessStatus status, bool failed = false) {
    WirelessSession s;
    s.mode = mode;
    s.status = status;
    s.discoveryWorks = status != WirelessStatus::qrUnavailable;
    s.qrPayload =
        mode == WirelessMode::qr ? QStringLiteral("WIFI:T:ADB;S:hezhang-a;P:b;;") : QString();
    s.message = QStringLiteral("状态");
    s.failed = failed;
    return s;
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// its namesake. The first two tests play the controller by handing made-up sessions to the sheet;
// the last one uses a real controller.
class TestWirelessSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which parts each state shows: the QR code only while the phone can be found by it, the
    // fields of the code way, the address after pairing, one button for what can be done.
    void statesShowTheirParts_data() {
        // Mode and status travel as int, so the enums need no metatype declaration; the test casts
        // them back.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("qr");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<bool>("address");
        QTest::addColumn<QString>("button"); // empty: none
        using M = WirelessMode;
        using St = WirelessStatus;
        QTest::newRow("waiting for the scan")
            << int(M::qr) << int(St::waitingForScan) << true << false << false << false << "";
        QTest::newRow("no discovery")
            << int(M::qr) << int(St::qrUnavailable) << false << true << false << false << "";
        QTest::newRow("the code way") << int(M::code) << int(St::waitingForCode) << false << false
                                      << true << false << "开始配对";
        // The suffix is not text on the sheet: statesShowTheirParts() adds it when the button has
        // no tap or is not enabled. While pairing runs, the button keeps its place and label but
        // cannot be pressed.
        QTest::newRow("pairing by code") << int(M::code) << int(St::pairing) << false << false
                                         << true << false << "开始配对(disabled)";
        QTest::newRow("address asked for") << int(M::code) << int(St::waitingForAddress) << false
                                           << false << false << true << "连接";
    }
    void statesShowTheirParts() {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(bool, qr);
        QFETCH(bool, unavailable);
        QFETCH(bool, fields);
        QFETCH(bool, address);
        QFETCH(QString, button);
        WirelessSheet sheet({});
        sheet.resize(640, 560);
        sheet.refresh(sessionOf(WirelessMode(mode), WirelessStatus(status)));
        // The sheet is never shown here, so isVisible() would be false for its parts.
        // isVisibleTo(&sheet) tells whether a part would appear once the sheet does.
        QCOMPARE(sheet.qrCode()->isVisibleTo(&sheet), qr);
        QCOMPARE(sheet.qrUnavailable()->isVisibleTo(&sheet), unavailable);
        QCOMPARE(sheet.codeField()->isVisibleTo(&sheet), fields);
        QCOMPARE(sheet.addressField()->isVisibleTo(&sheet), address);
        QCOMPARE(sheet.statusLabel()->text(), QStringLiteral("状态"));
        const bool shown = sheet.actionButton()->isVisibleTo(&sheet);
        QCOMPARE(shown, !button.isEmpty());
        if (shown) {
            QCOMPARE(sheet.actionButton()->label() +
                         (sheet.actionButton()->hasTap() && sheet.actionButton()->isEnabled()
                              ? QString()
                              : QStringLiteral("(disabled)")),
                     button);
        }
        QCOMPARE(sheet.qrTab()->isSelected(), WirelessMode(mode) == WirelessMode::qr);
    }

    // The controls hand on what was typed, as typed; the tabs switch the way; a refused code
    // is cleared, the address stays.
    void controlsHandOnWhatWasTyped() {
        // Declared outside the block below because the lambdas hold it by reference and must find
        // it alive until the sheet is gone.
        QStringList calls;
        WirelessCommands commands;
        commands.setMode = [&calls](WirelessMode m) {
            calls.append(wirelessModeName(m));
        };
        commands.pair = [&calls](const QString& e, const QString& c) {
            calls.append(QStringLiteral("pair ") + e + u' ' + c);
        };
        commands.connect = [&calls](const QString& e) {
            calls.append(QStringLiteral("connect ") + e);
        };
        commands.closed = [&calls] {
            calls.append(QStringLiteral("closed"));
        };
        {
            // The block ends the sheet's life before the list is compared, so the closing call,
            // expected last, is already recorded.
            WirelessSheet sheet(commands);
            sheet.refresh(sessionOf(WirelessMode::qr, WirelessStatus::waitingForScan));
            sheet.codeTab()->activate();
            // Pressing the tab only reports the mode; the test then answers with a new session, as
            // the controller would. The expected list holds "code" once, so this refresh must not
            // report the mode again.
            sheet.refresh(sessionOf(WirelessMode::code, WirelessStatus::waitingForCode));
            sheet.endpointField()->setText(QStringLiteral(" 192.168.1.23:37123 "));
            sheet.codeField()->setText(QStringLiteral("482913"));
            sheet.actionButton()->activate();
            // Only the failed flag differs from the earlier refresh, so that flag is what must
            // empty the code field.
            sheet.refresh(sessionOf(WirelessMode::code, WirelessStatus::waitingForCode, true));
            QVERIFY(sheet.codeField()->text().isEmpty());
            QCOMPARE(sheet.endpointField()->text(), QStringLiteral(" 192.168.1.23:37123 "));
            sheet.refresh(sessionOf(WirelessMode::code, WirelessStatus::waitingForAddress));
            sheet.addressField()->setText(QStringLiteral("192.168.1.23:41235"));
            // The Return key has to connect by itself; the action button is not pressed in this
            // state.
            QTest::keyClick(sheet.addressField(), Qt::Key_Return);
        }
        QCOMPARE(
            calls,
            (QStringList{QStringLiteral("code"), QStringLiteral("pair  192.168.1.23:37123  482913"),
                         QStringLiteral("connect 192.168.1.23:41235"), QStringLiteral("closed")}));
    }

    // Over the real controller: opening the sheet opens a session with a QR code; closing the
    // sheet closes the session; a session that ends (the phone connected) closes the sheet.
    void followsTheControllersSession() {
        Rig r;
        r.adb.on(kVersion, Reply::out(QStringLiteral("Version 34.0.5-debian\n")));
        // An empty answer to this check means that adb discovers nothing, which is why the status
        // below settles on qrUnavailable.
        r.adb.on({QStringLiteral("mdns"), QStringLiteral("check")}, Reply::out(QString()));
        r.start();
        QWidget screen;
        screen.resize(960, 660);
        screen.show();
        openWirelessSheet(&screen, r.c);
        ModalHost* host = ModalHost::current(&screen);
        QVERIFY(host);
        auto* sheet = qobject_cast<WirelessSheet*>(host->content());
        QVERIFY(sheet);
        QVERIFY(r.c->state().wireless);
        // The status arrives only once the event loop has run, so the comparison is retried. The
        // check before it makes sure there is a session to dereference.
        QTRY_COMPARE(r.c->state().wireless->status, WirelessStatus::qrUnavailable);
        QVERIFY(sheet->qrUnavailable()->isVisibleTo(sheet));
        host->close();
        QTRY_VERIFY(!ModalHost::current(&screen));
        QTRY_VERIFY(!r.c->state().wireless);

        // The other direction: only the controller is told to close, and the sheet has to leave
        // the screen without host->close().
        openWirelessSheet(&screen, r.c);
        QVERIFY(ModalHost::current(&screen));
        r.c->closeWireless();
        QTRY_VERIFY(!ModalHost::isOpenOn(&screen));
    }
};

QTEST_MAIN(TestWirelessSheet)
#include "test_wireless_sheet.moc"

// The diagnostic log dialog, the copy toast and the revoke confirmation, over a real
// controller that talks to the fake adb.
#include "ControllerRig.h"
#include "DialogTestUtil.h"

#include "design/Appearance.h"
#include "design/HezhangButton.h"
#include "design/LogView.h"
#include "design/ModalHost.h"
#include "design/Overlay.h"
#include "design/ScrollArea.h"
#include "design/Sheet.h"
#include "design/ToolButton.h"
#include "ui/DiagnosticLogDialog.h"
#include "ui/RevokeConfirmation.h"
#include "ui/ScreenActions.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace hezhang;
using namespace hezhang::test;
using Stage = AssistantStage;

namespace {

void addLines(AssistantController& c, int count) {
    for (int i = 0; i < count; ++i) {
        c.appendLog(QStringLiteral("第 %1 行：adb devices -l").arg(i + 1));
    }
}

DiagnosticLogDialog* openLog(QWidget* screen, const std::shared_ptr<AssistantController>& c) {
    openDiagnosticLog(screen, c);
    ModalHost* host = ModalHost::current(screen);
    return host != nullptr ? qobject_cast<DiagnosticLogDialog*>(host->content()) : nullptr;
}

int visibleChips(QWidget* window) {
    return int(CopiedToast::visibleIn(window).size());
}

QMessageBox* revokeAlert(QWidget* screen) {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        return box;
    }
    return screen->findChild<QMessageBox*>(QStringLiteral("revoke-confirmation"));
}

QPushButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text) {
            return qobject_cast<QPushButton*>(b);
        }
    }
    return nullptr;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Appearance::instance().forceAnimationsEnabled(false); }
    void cleanup() { QApplication::clipboard()->clear(); }

    void logDialogSizesFollowTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("logMaximum");
        QTest::newRow("960x660") << QSize(960, 660) << 560 << 320;
        QTest::newRow("600x500") << QSize(600, 500) << 552 << 280;
        QTest::newRow("367 wide") << QSize(367, 520) << 320 << 300;
        QTest::newRow("300x300") << QSize(300, 300) << 320 << 120;
    }
    void logDialogSizesFollowTheWindow() {
        QFETCH(QSize, window);
        QFETCH(int, width);
        QFETCH(int, logMaximum);
        Rig r;
        addLines(*r.c, 60); // far more than fits
        ScreenStub screen(window);
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);
        QVERIFY(dialog != nullptr);
        ModalHost* host = ModalHost::current(&screen);
        QApplication::processEvents();

        QCOMPARE(host->geometry(), screen.rect());
        QCOMPARE(host->frame()->width(), width);
        QCOMPARE(dialog->logView()->maximumViewHeight(), logMaximum);
        QCOMPARE(dialog->logView()->height(), logMaximum);
        QVERIFY(qAbs(host->frame()->geometry().center().x() - screen.rect().center().x()) <= 1);
        // The whole dialog shows: header, log and footer all inside the frame.
        QVERIFY(host->frame()->height() > logMaximum + dialog->header()->height());
        QCOMPARE(dialog->copyButton()->label(), QStringLiteral("复制诊断日志"));
        QCOMPARE(dialog->header()->closeButton()->accessibilityLabel(), QStringLiteral("关闭"));
    }

    void logDialogResizesWithTheWindowAndShrinksToAShortLog() {
        Rig r;
        addLines(*r.c, 2);
        ScreenStub screen(QSize(960, 660));
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);
        QApplication::processEvents();
        LogView* log = dialog->logView();
        // Two lines: as tall as the text, not the maximum.
        QVERIFY(log->height() < 120);
        QCOMPARE(log->height(), log->heightForWidth(log->width()));

        screen.resize(600, 500);
        QApplication::processEvents();
        ModalHost* host = ModalHost::current(&screen);
        QCOMPARE(host->frame()->width(), 552);
        QCOMPARE(log->maximumViewHeight(), 280);
    }

    void logDialogFollowsTheControllerWhileOpen() {
        Rig r;
        r.start(); // noDevice
        addLines(*r.c, 40);
        ScreenStub screen(QSize(960, 660));
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);
        QApplication::processEvents();
        LogView* log = dialog->logView();
        QCOMPARE(log->text(), r.c->diagnosticText());
        // Opens at the oldest line; the reader's position then stays put as lines arrive.
        QScrollBar* bar = log->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > 40);
        bar->setValue(40);

        // A line alone does not notify; the next change notification brings it.
        r.c->appendLog(QStringLiteral("新的一行"));
        QVERIFY(!log->text().contains(QStringLiteral("新的一行")));
        runSync(r.c->detect());
        QApplication::processEvents();
        QCOMPARE(log->text(), r.c->diagnosticText());
        QVERIFY(log->text().contains(QStringLiteral("新的一行")));
        QCOMPARE(bar->value(), 40);

        // Closed, it no longer listens: a later notification must not reach the dead dialog.
        QPointer<DiagnosticLogDialog> guard(dialog);
        dialog->header()->closeButton()->activate();
        QVERIFY(!hasOpenDialog(&screen));
        QTRY_VERIFY(guard == nullptr);
        runSync(r.c->detect());
    }

    // New lines grow the dialog downwards: its top edge, and so the header and the log's first
    // lines, stay where they opened; the log stops at its maximum or where the room below ends
    // (then it scrolls); only a window resize centres it again.
    void logDialogKeepsItsTopEdgeWhileLinesArrive_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("960x660") << QSize(960, 660);
        QTest::newRow("600x520") << QSize(600, 520);
    }
    void logDialogKeepsItsTopEdgeWhileLinesArrive() {
        QFETCH(QSize, window);
        Rig r;
        r.start(); // noDevice
        ScreenStub screen(window);
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);
        ModalHost* host = ModalHost::current(&screen);
        QApplication::processEvents();
        const QRect opened = host->frame()->geometry();
        QVERIFY(qAbs(opened.center().y() - screen.rect().center().y()) <= 1);

        int previousHeight = opened.height();
        for (const int lines : {3, 12, 60}) {
            addLines(*r.c, lines);
            runSync(r.c->detect()); // the change notification that brings the lines
            QApplication::processEvents();
            QApplication::processEvents();
            const QRect now = host->frame()->geometry();
            QCOMPARE(now.top(), opened.top());
            QCOMPARE(now.left(), opened.left());
            QVERIFY2(now.height() >= previousHeight, qPrintable(QString::number(now.height())));
            QVERIFY2(now.bottom() < screen.height() - 20,
                     qPrintable(QString::number(now.bottom())));
            previousHeight = now.height();
        }
        LogView* log = dialog->logView();
        QVERIFY(log->height() >= 120);
        QVERIFY(log->height() <= DiagnosticLogDialog::logMaximumFor(window.height()));
        QVERIFY(log->scrollArea()->verticalScrollBar()->maximum() > 0); // the rest scrolls
        addLines(*r.c, 20);
        runSync(r.c->detect());
        QApplication::processEvents();
        QCOMPARE(host->frame()->geometry().top(), opened.top());
        QCOMPARE(host->frame()->height(), previousHeight);

        // A resize centres it again, with the whole maximum for the log.
        screen.resize(window + QSize(40, 40));
        QApplication::processEvents();
        QVERIFY(qAbs(host->frame()->geometry().center().y() - screen.rect().center().y()) <= 1);
        QVERIFY(qAbs(host->frame()->geometry().center().x() - screen.rect().center().x()) <= 1);
        QCOMPARE(log->height(), DiagnosticLogDialog::logMaximumFor(window.height() + 40));
    }

    void barrierAndEscapeCloseAndKeysStayAwayFromTheScreen() {
        Rig r;
        ScreenStub screen(QSize(960, 660));
        openLog(&screen, r.c);
        ModalHost* host = ModalHost::current(&screen);
        QVERIFY(hasOpenDialog(&screen));

        // A click inside the frame keeps it; keys do not reach the screen.
        QTest::mouseClick(host, Qt::LeftButton, {}, host->frame()->geometry().center());
        QVERIFY(hasOpenDialog(&screen));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(screen.keysSeen, 0);

        QTest::mouseClick(host, Qt::LeftButton, {}, barrierPoint(host));
        QVERIFY(!hasOpenDialog(&screen));
        // The screen has the keys back.
        QTest::keyClick(&screen, Qt::Key_Return);
        QCOMPARE(screen.keysSeen, 1);

        openLog(&screen, r.c);
        QVERIFY(hasOpenDialog(&screen));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!hasOpenDialog(&screen));
        QCOMPARE(screen.keysSeen, 1);
    }

    void eachCopyShowsItsOwnChipForTwoSeconds() {
        Rig r;
        addLines(*r.c, 3);
        ScreenStub screen(QSize(960, 660));
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);

        // A second copy half a second after the first, as a user would press again.
        QElapsedTimer sinceFirst;
        QElapsedTimer sinceSecond;
        QTimer::singleShot(500, dialog, [&] {
            sinceSecond.start();
            dialog->copyButton()->activate();
        });
        sinceFirst.start();
        dialog->copyButton()->activate();
        QTRY_COMPARE(visibleChips(&screen), 1);
        QCOMPARE(QApplication::clipboard()->text(), r.c->diagnosticText());
        CopiedToast* first = CopiedToast::visibleIn(&screen).first();
        QCOMPARE(first->text(), QStringLiteral("诊断日志已复制"));
        // Laid over the dialog, yet the pointer goes through it to the dialog below.
        const QPoint centre = first->mapTo(&screen, first->rect().center());
        QWidget* under = screen.childAt(centre);
        QVERIFY(under != nullptr && !qobject_cast<CopiedToast*>(under));
        QVERIFY(first->isVisible());

        QTRY_COMPARE(visibleChips(&screen), 2);
        QVERIFY(sinceSecond.isValid());
        QList<CopiedToast*> chips = CopiedToast::visibleIn(&screen);
        QCOMPARE(chips.at(0)->geometry(), chips.at(1)->geometry()); // one place

        // The first goes 2 s after its own copy, the second 2 s after its own.
        QTRY_COMPARE_WITH_TIMEOUT(visibleChips(&screen), 1, 5000);
        QVERIFY(sinceFirst.elapsed() >= CopiedToast::kLifetimeMs);
        QVERIFY(!CopiedToast::visibleIn(&screen).contains(first));
        QTRY_COMPARE_WITH_TIMEOUT(visibleChips(&screen), 0, 5000);
        QVERIFY(sinceSecond.elapsed() >= CopiedToast::kLifetimeMs);
    }

    void noChipWhenTheDialogClosedBeforeTheClipboardAccepted() {
        Rig r;
        addLines(*r.c, 3);
        ScreenStub screen(QSize(960, 660));
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);
        dialog->copyButton()->activate();
        ModalHost::current(&screen)->close();
        QVERIFY(eventLoopTurned());
        QCOMPARE(visibleChips(&screen), 0);
        QCOMPARE(QApplication::clipboard()->text(), r.c->diagnosticText());
    }

    // An empty log has nothing to copy: the button waits for the first line.
    void emptyLogHasNothingToCopy() {
        Rig r;
        QVERIFY(r.c->logLines().isEmpty());
        QApplication::clipboard()->setText(QStringLiteral("earlier text"));
        ScreenStub screen(QSize(600, 500));
        DiagnosticLogDialog* dialog = openLog(&screen, r.c);
        QCOMPARE(dialog->logView()->shownText(), QStringLiteral("暂时没有诊断日志。"));
        QVERIFY(!dialog->copyButton()->hasTap());
        dialog->copyButton()->activate();
        QVERIFY(eventLoopTurned());
        QCOMPARE(visibleChips(&screen), 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("earlier text"));

        // A line arrives with the next change notification.
        addLines(*r.c, 1);
        runSync(r.c->detect());
        QTRY_VERIFY(dialog->copyButton()->hasTap());
        dialog->copyButton()->activate();
        QTRY_COMPARE(visibleChips(&screen), 1);
        QCOMPARE(QApplication::clipboard()->text(), r.c->diagnosticText());
    }

    void copyFromAPanelNeedsThePanelStillShown() {
        Rig r;
        addLines(*r.c, 1);
        ScreenStub screen(QSize(960, 660));
        auto* panel = new QWidget(&screen);
        panel->show();
        copyDiagnosticLog(panel, *r.c);
        QTRY_COMPARE(visibleChips(&screen), 1);
        QTRY_COMPARE_WITH_TIMEOUT(visibleChips(&screen), 0, 5000);

        copyDiagnosticLog(panel, *r.c);
        delete panel; // swapped out before the clipboard answered
        QVERIFY(eventLoopTurned());
        QCOMPARE(visibleChips(&screen), 0);
    }

    // The alert is wide enough for its message to read as one sentence: the toolkit's own width
    // (its buttons') broke it before the last character.
    void revokeMessageIsNotBrokenUp() {
        ScreenStub screen(QSize(960, 660));
        QMessageBox* alert = createRevokeConfirmation(&screen, {});
        alert->open();
        QTRY_VERIFY(alert->isVisible());
        auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(message != nullptr);
        // The lines the label breaks its text into at its width.
        const QFontMetrics metrics(message->font());
        const QRect laidOut = metrics.boundingRect(
            QRect(0, 0, message->contentsRect().width(), 1000), Qt::TextWordWrap, message->text());
        QVERIFY2(laidOut.height() < 2 * metrics.lineSpacing(),
                 qPrintable(QString::number(message->width())));
        alert->close();
    }

    void revokeConfirmation_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("revokes");
        QTest::newRow("确认撤销") << QStringLiteral("确认撤销") << true;
        QTest::newRow("取消") << QStringLiteral("取消") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
    }
    void revokeConfirmation() {
        QFETCH(QString, answer);
        QFETCH(bool, revokes);
        Rig r;
        r.startWith(FakePhone(), {QStringLiteral("granted")});
        QCOMPARE(r.c->stage(), Stage::alreadyFixed);
        r.answers({QStringLiteral("granted"), QStringLiteral("denied")}); // re-check, read-back
        r.forget();
        ScreenStub screen(QSize(960, 660));

        startRevokeFlow(&screen, r.c);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = revokeAlert(&screen)) != nullptr && box->isVisible());
        QVERIFY(hasOpenDialog(&screen));
        QCOMPARE(box->windowTitle(), QStringLiteral("撤销修复能力？"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("撤销后，禾账将不能自动恢复异常关闭的无障碍服务。"));
        QPushButton* cancel = buttonNamed(box, QStringLiteral("取消"));
        QPushButton* confirm = buttonNamed(box, QStringLiteral("确认撤销"));
        QVERIFY(cancel != nullptr && confirm != nullptr);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->buttonRole(confirm), QMessageBox::DestructiveRole);
        // "取消" comes first.
        QVERIFY(cancel->mapTo(box, QPoint(0, 0)).x() < confirm->mapTo(box, QPoint(0, 0)).x());
        QVERIFY(box->isModal());

        if (answer == QLatin1String("escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QTest::mouseClick(buttonNamed(box, answer), Qt::LeftButton);
        }
        QTRY_VERIFY(!hasOpenDialog(&screen));

        if (revokes) {
            QVERIFY(r.waitIdle());
            QVERIFY(r.adb.countCalls(r.phone.revoke()) >= 1);
            QCOMPARE(r.c->stage(), Stage::ready);
        } else {
            // A revoke would have set busy on its first step.
            QVERIFY(eventLoopTurned());
            QVERIFY(!r.c->busy());
            QCOMPARE(r.adb.calls(), QList<QStringList>());
            QCOMPARE(r.c->stage(), Stage::alreadyFixed);
        }
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"

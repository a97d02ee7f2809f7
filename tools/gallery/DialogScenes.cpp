// Scenes of the dialogs: the diagnostic log, the connection tutorial and the copy toast, each
// laid over a stand-in window of the size the assistant opens with (960 × 660) and a small one.
#include "Board.h"
#include "SceneRegistry.h"

#include "core/AssistantController.h"
#include "design/Appearance.h"
#include "design/ExpandableSection.h"
#include "design/LogView.h"
#include "design/ModalHost.h"
#include "design/Overlay.h"
#include "design/Palette.h"
#include "design/ScrollArea.h"
#include "design/TextLabel.h"
#include "ui/DiagnosticLogDialog.h"
#include "ui/RevokeConfirmation.h"
#include "ui/ScreenActions.h"
#include "ui/TutorialSheet.h"
#include "ui/WirelessSheet.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <memory>

namespace hezhang::gallery {

namespace {

// Side space that boardWidth adds twice to a window's width, so a 960 px window asks for a 1008 px
// board.
constexpr int kBoardMargin = 24;

// A plain picture of the screen behind the barrier: rail, header line and a few blocks.
class StandInScreen : public QWidget {
public:
    // The size is fixed because the dialogs are pictured for exactly this window size; a layout
    // must not stretch or shrink it.
    StandInScreen(QSize size) {
        setFixedSize(size);
        // Toasts land in this pictured window, not in the board around it.
        setProperty("overlayRoot", true);
        followAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& palette = currentPalette();
        QPainter painter(this);
        painter.fillRect(rect(), palette.background);
        // The rail turns narrow below 760 px, so the 600 px window gets the 52 px rail and the 960
        // px one the 216 px rail.
        const int rail = width() < 760 ? 52 : 216;
        painter.fillRect(QRect(0, 0, rail, height()), palette.sidebar);
        painter.fillRect(QRect(rail, 0, 1, height()), palette.border);
        painter.fillRect(QRect(rail, 52, width() - rail, 1), palette.border);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.hover);
        // Centres a 600 px column in the space beside the rail and keeps 24 px free at both sides.
        // At 960 px, left is 216 + 72 = 288 and right is 888. At 600 px the halved remainder is
        // negative, so the 24 wins: left is 76 and right is cut to 576.
        const int left = rail + qMax(24, (width() - rail - 600) / 2);
        const int right = qMin(width() - 24, left + 600);
        painter.drawRoundedRect(QRectF(left, 92, 44, 44), 10, 10);
        painter.drawRoundedRect(QRectF(left + 58, 96, 220, 16), 6, 6);
        painter.drawRoundedRect(QRectF(left + 58, 120, 300, 12), 6, 6);
        painter.setBrush(palette.surface);
        painter.setPen(QPen(palette.border, 1));
        // The half-pixel offset puts the 1 px pen on pixel centres; on whole coordinates
        // antialiasing would smear the border over two rows of pixels.
        painter.drawRoundedRect(QRectF(left + 0.5, 168.5, right - left - 1, 150), 10, 10);
        // Only the first rail row shows as a block, in the selected colour; the other two are
        // painted in the rail's own colour and blend into it.
        for (int i = 0; i < 3; ++i) {
            painter.fillRect(QRect(12, 100 + i * 40, rail - 24, 30),
                             i == 0 ? palette.selected : palette.sidebar);
        }
    }
};

// Makes a controller whose log holds `lines` entries from a fixed script. The clock is swapped for
// a scripted one while the entries are added, so their times don't depend on when the gallery
// runs. With 0 lines nothing is appended.
std::shared_ptr<AssistantController> controllerWithLog(int lines) {
    auto controller = AssistantController::create();
    const QDateTime base(QDate(2026, 3, 14), QTime(9, 41, 7, 125));
    int tick = 0;
    // The clock holds `tick` by reference so that it sees the loop below advance it. That makes it
    // valid only while this function runs, whereas `base` is copied.
    controller->setClock([&tick, base] {
        return std::chrono::system_clock::time_point(
            std::chrono::milliseconds(base.toMSecsSinceEpoch() + qint64(tick) * 137));
    });
    const QStringList script{
        QStringLiteral("启动修复工具"),
        QStringLiteral("adb version：Android Debug Bridge version 1.0.41"),
        QStringLiteral("adb start-server 完成"),
        QStringLiteral("检测到 1 台手机：n311r05e（device）"),
        QStringLiteral("读取手机信息：Xiaomi 23127PN0CC，Android 14，HyperOS 2"),
        QStringLiteral("当前用户：0"),
        QStringLiteral("禾账已安装：4.5.3（1240）"),
        QStringLiteral("权限状态：未授予"),
        QStringLiteral("开始修复"),
        QStringLiteral("执行：pm grant --user 0 com.corvanta.hezhang "
                       "android.permission.WRITE_SECURE_SETTINGS"),
        QStringLiteral("操作失败：java.lang.SecurityException: grant requires "
                       "android.permission.GRANT_RUNTIME_PERMISSIONS"),
        QStringLiteral("后台检测：手机仍然连接"),
    };
    for (int i = 0; i < lines; ++i) {
        // Advanced before the append, so the first entry falls 137 ms after the base, at
        // 09:41:07.262, and the second at 09:41:07.399. However often the clock is read during one
        // append, it gives the same time.
        ++tick;
        // The script has 12 lines and wraps around: entry 13 (i = 12) repeats the first text with
        // a later time.
        controller->appendLog(script.at(i % script.size()));
    }
    // Must happen before the return: the controller outlives `tick`, and the scripted clock would
    // then read a variable that no longer exists.
    controller->setClock([] { return std::chrono::system_clock::now(); });
    return controller;
}

// The board holding one stand-in window; `open` lays the dialog over its screen.
Board* windowScene(QSize window, const std::function<void(QWidget* screen)>& open) {
    auto* board = new Board;
    auto* screen = new StandInScreen(window);
    board->addFull(screen);
    // Runs once the screen is on the board, so a dialog opens over a widget that already has its
    // place there.
    open(screen);
    return board;
}

// Each call builds its own controller, so scenes share no log; `lines` alone decides whether the
// log is empty, short or long.
void openLog(QWidget* screen, int lines) {
    // The dialog keeps the controller alive for as long as it is open.
    openDiagnosticLog(screen, controllerWithLog(lines));
}

void openTutorial(QWidget* screen, PhoneBrand brand, bool helpOpen) {
    auto* sheet = new TutorialSheet({}, brand);
    ModalHost::open(screen, sheet, &TutorialSheet::sizeFor, true);
    if (helpOpen) {
        // The section is opened before the scroll bar's maximum is read, because the opened help
        // can lengthen the content and so move the end that is jumped to.
        sheet->guideView()->helpSection()->setExpanded(true);
        sheet->guideView()->contentArea()->jumpTo(
            sheet->guideView()->contentArea()->scrollBar()->maximum());
    }
}

// The wireless sheet showing one session (no controller behind it).
void openWireless(QWidget* screen, const WirelessSession& session) {
    auto* sheet = new WirelessSheet({});
    ModalHost::open(screen, sheet, &WirelessSheet::sizeFor, true);
    // The sheet is filled from this one session and is not refreshed again here, so the picture
    // stays at the given step.
    sheet->refresh(session);
}

WirelessSession wirelessSession(WirelessMode mode, WirelessStatus status, const QString& message,
                                const QString& nextStep = QString(), bool failed = false) {
    WirelessSession s;
    s.mode = mode;
    s.status = status;
    // Derived from the status, so a scene can't claim that discovery works while it shows the
    // status that says it doesn't.
    s.discoveryWorks = status != WirelessStatus::qrUnavailable;
    // The payload is a constant so that the QR code looks the same in every run. It depends on the
    // mode alone: the qrUnavailable scene carries it too, while the code scenes leave it unset.
    if (mode == WirelessMode::qr) {
        s.qrPayload = QStringLiteral("WIFI:T:ADB;S:hezhang-Ab3dE9xQ;P:k2Pq8ZrT4wLm;;");
    }
    s.message = message;
    s.nextStep = nextStep;
    s.failed = failed;
    return s;
}

// Shows the same component with three amounts of text under one height limit, so that the limit is
// the only thing that can hold back the long log.
Board* logViewScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("LogView: empty, short, bounded at 150 px"));
    auto* empty = new LogView(150);
    empty->setText(QString());
    board->addFull(empty);
    auto* shortLog = new LogView(150);
    // The controller is a temporary that lives until the end of this statement, long enough for
    // its text to be handed to the view.
    shortLog->setText(controllerWithLog(3)->diagnosticText());
    board->addFull(shortLog);
    auto* longLog = new LogView(150);
    longLog->setText(controllerWithLog(24)->diagnosticText());
    board->addFull(longLog);
    // Waits for the layout because the view's geometry isn't settled before it. Only the 24-line
    // log, the script run twice, has its overlay revealed.
    board->afterLayout([longLog] { longLog->scrollArea()->overlay()->reveal(); });
    return board;
}

Board* revokeScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("RevokeConfirmation (the toolkit's standard alert)"));
    QMessageBox* alert = createRevokeConfirmation(nullptr, {});
    // Pictured inside the board instead of as a window of its own.
    alert->setWindowFlags(Qt::Widget);
    // With the attribute off, closing the alert merely hides it; otherwise Qt would delete a
    // widget that the board still shows.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    // Its own window background, as the toolkit draws it.
    alert->setAutoFillBackground(true);
    board->addLine(QString(), {alert});
    return board;
}

// Gives a single width, so each dialog scene is rendered once: at 1008 px for the large window and
// 648 px for the small one.
QList<int> boardWidth(QSize window) {
    return {window.width() + 2 * kBoardMargin};
}

} // namespace

// Turns the wireless table into scenes of two sizes and then adds the other scenes one by one.
// Nothing is built here: each scene only stores a function that makes its board when called. Names
// must differ from those of the other areas too, since the registry throws on a repeated one.
void registerDialogScenes(SceneRegistry& registry) {
    const QSize large(960, 660);
    const QSize small(600, 500);
    // One row of the table below, which the loop registers twice, once per window size.
    struct WirelessScene {
        const char* name;
        const char* title;
        WirelessSession session;
    };
    // Seven rows, which give fourteen scenes. A new row needs a name whose "-600" form is also
    // still free.
    const QList<WirelessScene> wireless{
        {"wireless-qr", "Wireless sheet: QR code, waiting for the scan",
         wirelessSession(
             WirelessMode::qr, WirelessStatus::waitingForScan, QStringLiteral("正在等待手机扫码…"),
             QStringLiteral("在手机的“无线调试”页面点“使用二维码配对设备”，扫描这个二维码。"))},
        {"wireless-qr-pairing", "Wireless sheet: the phone scanned, pairing",
         wirelessSession(WirelessMode::qr, WirelessStatus::pairing,
                         QStringLiteral("找到手机，正在配对…"))},
        {"wireless-qr-unavailable", "Wireless sheet: QR code, discovery does not work",
         wirelessSession(
             WirelessMode::qr, WirelessStatus::qrUnavailable,
             QStringLiteral("这台电脑上的手机连接组件找不到局域网里的手机，无法扫码配对。"),
             QStringLiteral("请改用“配对码配对”。"))},
        {"wireless-code", "Wireless sheet: the code way",
         wirelessSession(WirelessMode::code, WirelessStatus::waitingForCode,
                         QStringLiteral("请填写手机上显示的 IP 地址和端口，以及六位配对码。"))},
        {"wireless-code-refused", "Wireless sheet: a refused code",
         wirelessSession(
             WirelessMode::code, WirelessStatus::waitingForCode,
             QStringLiteral("配对失败：配对码不正确，或这个端口不是配对端口。"),
             QStringLiteral("请核对手机配对窗口中的 IP 地址、端口和六位配对码（不是“无线调试”"
                            "页面上的端口），然后再试。"),
             true)},
        {"wireless-connecting", "Wireless sheet: paired, connecting",
         wirelessSession(WirelessMode::code, WirelessStatus::connecting,
                         QStringLiteral("配对成功，正在连接…"))},
        {"wireless-address", "Wireless sheet: paired, the phone's address asked for",
         wirelessSession(WirelessMode::code, WirelessStatus::waitingForAddress,
                         QStringLiteral("配对成功。请填写手机“无线调试”页面上的 IP 地址和端口。"),
                         QStringLiteral("这个地址显示在“无线调试”页面上方，和配对窗口中的端口不同；"
                                        "填好后点“连接”。"))},
    };
    for (const WirelessScene& scene : wireless) {
        // Copied so that the build functions can hold it by value; they may run after this
        // function has returned and the table is gone.
        const WirelessSession session = scene.session;
        registry.add({QString::fromUtf8(scene.name), QString::fromUtf8(scene.title),
                      boardWidth(large), [large, session] {
                          return windowScene(large,
                                             [session](QWidget* s) { openWireless(s, session); });
                      }});
        // The same session in the small window. The suffix keeps the names apart, as in
        // wireless-qr and wireless-qr-600.
        registry.add({QString::fromUtf8(scene.name) + QStringLiteral("-600"),
                      QString::fromUtf8(scene.title) + QStringLiteral(", 600 × 500"),
                      boardWidth(small), [small, session] {
                          return windowScene(small,
                                             [session](QWidget* s) { openWireless(s, session); });
                      }});
    }
    registry.add({QStringLiteral("log-view"), QStringLiteral("LogView"), {640}, logViewScene});
    registry.add({QStringLiteral("revoke-confirmation"),
                  QStringLiteral("Revoke confirmation"),
                  {640},
                  revokeScene});
    // 40 entries are three full runs of the 12-line script and four lines more.
    registry.add({QStringLiteral("dialog-log-960"),
                  QStringLiteral("Diagnostic log, 960 × 660 (log at most 320 px)"),
                  boardWidth(large), [large] {
                      return windowScene(large, [](QWidget* s) { openLog(s, 40); });
                  }});
    registry.add({QStringLiteral("dialog-log-600"),
                  QStringLiteral("Diagnostic log, 600 × 500, a short log, with the copy toast"),
                  boardWidth(small), [small] {
                      return windowScene(small, [](QWidget* s) {
                          openLog(s, 5);
                          CopiedToast::showIn(s);
                      });
                  }});
    // Zero lines skip the append loop in controllerWithLog, so the dialog opens with no scripted
    // entry.
    registry.add({QStringLiteral("dialog-log-empty"),
                  QStringLiteral("Diagnostic log, empty: nothing to copy"), boardWidth(small),
                  [small] {
                      return windowScene(small, [](QWidget* s) { openLog(s, 0); });
                  }});
    registry.add({QStringLiteral("dialog-log-grown"),
                  QStringLiteral("Diagnostic log opened with 3 lines, then 30 arrived: the top "
                                 "edge stays"),
                  boardWidth(large), [large] {
                      // Built by hand rather than through windowScene, because the step after the
                      // layout needs both the board and the screen.
                      auto* board = new Board;
                      auto* screen = new StandInScreen(large);
                      board->addFull(screen);
                      openLog(screen, 3);
                      // The longer text must come after the first layout; set earlier, the dialog
                      // would be laid out with 30 lines from the start and nothing would grow.
                      board->afterLayout([screen] {
                          // Relies on openLog having put the log dialog on this screen: with other
                          // content the cast gives null, and the next line uses the result
                          // unchecked.
                          auto* dialog = qobject_cast<DiagnosticLogDialog*>(
                              ModalHost::current(screen)->content());
                          // The text goes straight into the view from a second controller. Both
                          // logs start from the same base time and script, so the new text begins
                          // with the three entries already on show.
                          dialog->logView()->setText(controllerWithLog(30)->diagnosticText());
                      });
                      return board;
                  }});
    registry.add(
        {QStringLiteral("tutorial-960"), QStringLiteral("Connection tutorial, 960 × 660, xiaomi"),
         boardWidth(large), [large] {
             return windowScene(large,
                                [](QWidget* s) { openTutorial(s, PhoneBrand::xiaomi, false); });
         }});
    // The one tutorial scene that passes true for the help, so it is the one that expands the
    // section and jumps to the end.
    registry.add({QStringLiteral("tutorial-960-help"),
                  QStringLiteral("Connection tutorial, oppo, help opened and scrolled to it"),
                  boardWidth(large), [large] {
                      return windowScene(
                          large, [](QWidget* s) { openTutorial(s, PhoneBrand::oppo, true); });
                  }});
    registry.add({QStringLiteral("tutorial-600"),
                  QStringLiteral("Connection tutorial, 600 × 500, huawei (compact tabs)"),
                  boardWidth(small), [small] {
                      return windowScene(
                          small, [](QWidget* s) { openTutorial(s, PhoneBrand::huawei, false); });
                  }});
    registry.add({QStringLiteral("tutorial-600-samsung"),
                  QStringLiteral("Connection tutorial, 600 × 500, samsung, with the copy toast"),
                  boardWidth(small), [small] {
                      return windowScene(small, [](QWidget* s) {
                          openTutorial(s, PhoneBrand::samsung, false);
                          CopiedToast::showIn(s);
                      });
                  }});
}

} // namespace hezhang::gallery

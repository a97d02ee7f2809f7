/*
 * Shows the pairing dialog as a picture of one session and sends the user's actions out through
 * callbacks. openWirelessSheet ties both ends: the callbacks call the controller, and its observer
 * hands each new session to refresh, or closes the sheet once there is none. A tap on a tab
 * therefore switches nothing by itself; pages, tabs and button change when refresh gets a session
 * with the new mode. m_session is the copy last drawn, and act() reads it to decide what the
 * button or Enter does.
 */
#include "ui/WirelessSheet.h"

#include "core/AssistantController.h"
#include "design/Appearance.h"
#include "design/Glyph.h"
#include "design/HezhangButton.h"
#include "design/ListCard.h"
#include "design/Metrics.h"
#include "design/ModalHost.h"
#include "design/Notice.h"
#include "design/QrCode.h"
#include "design/ScrollArea.h"
#include "design/Sheet.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "ui/TutorialSheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

namespace {

constexpr int kPaddingX = 24;
constexpr int kPaddingY = 20;
constexpr int kQrSide = 184;
constexpr int kFieldHeight = 36;

// Step 1 is the same for both ways, so the QR page and the code page build it from these.
const QString kOpenSwitch = QStringLiteral("在手机上打开无线调试");
const QStringList kOpenSwitchSteps{
    QStringLiteral("手机和电脑连接同一个 Wi-Fi。"),
    QStringLiteral("进入“设置 → 开发者选项 → 无线调试”，打开“无线调试”。"),
};

// The strip of the two ways, in the tutorial's compact tab style.
class WayBar : public QWidget {
public:
    explicit WayBar(QWidget* parent = nullptr) : QWidget(parent) {
        followAppearance(this);
        setFixedHeight(BrandTabBar::kCompactHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& palette = currentPalette();
        QPainter painter(this);
        painter.fillRect(rect(), palette.sidebar);
        fillHairline(painter, QRectF(0, height() - 1, width(), 1), palette.border);
    }
};

// A one-line field in the design's control shape.
class Field : public QWidget {
public:
    // The layout makes the edit a child of this field, so the field owns it from here on. Its own
    // frame is off because paintEvent draws the border.
    Field(QLineEdit* edit, QWidget* parent = nullptr) : QWidget(parent), m_edit(edit) {
        setFixedHeight(kFieldHeight);
        edit->setFrame(false);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(edit);
        applyColors();
        connect(&Appearance::instance(), &Appearance::changed, this, [this] { applyColors(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& palette = currentPalette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_edit->hasFocus() ? palette.accent : palette.strongBorder, 1));
        painter.setBrush(palette.surface);
        // A 1 px pen is centred on its path, so the box moves in by half a pixel. At 200 x 36 it
        // runs from 0.5 to 199.5 and 35.5, and the line fills whole pixels instead of blurring
        // over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, kControlRadius, kControlRadius);
    }

private:
    // Starts from the edit's present palette, so roles not set here keep their colours. The
    // transparent base lets the rounded surface painted by the field show through, and update()
    // repaints that surface, which setPalette on the edit does not cover.
    void applyColors() {
        const Palette& colors = currentPalette();
        QPalette own = m_edit->palette();
        own.setColor(QPalette::Base, Qt::transparent);
        own.setColor(QPalette::Text, colors.text);
        own.setColor(QPalette::PlaceholderText, colors.textMuted);
        own.setColor(QPalette::Highlight, colors.accent);
        own.setColor(QPalette::HighlightedText, Qt::white);
        m_edit->setPalette(own);
        update();
    }

    QLineEdit* m_edit;
};

QWidget* labelled(const QString& label, QLineEdit* edit) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new TextLabel(label, text::secondary()));
    column->addWidget(new Field(edit));
    return box;
}

QLineEdit* newEdit(const QString& accessibleName, const QString& placeholder) {
    auto* edit = new QLineEdit;
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(placeholder);
    edit->setFont(text::base().font());
    return edit;
}

// Returns a page without a parent and hands its column back through the reference. The caller must
// put the page in a layout before it is shown.
QWidget* page(QVBoxLayout*& column) {
    auto* widget = new QWidget;
    column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    return widget;
}

} // namespace

WirelessSheet::WirelessSheet(WirelessCommands commands, QWidget* parent)
    : QWidget(parent), m_commands(std::move(commands)),
      m_header(new SheetHeader(
          QStringLiteral("无线连接"),
          QStringLiteral("没有数据线也能连接：Android 11 及以上，手机和电脑在同一个 "
                         "Wi-Fi 中"),
          [this] { closeSheet(); })),
      m_qrTab(new BrandTab(QStringLiteral("扫码配对"), true)),
      m_codeTab(new BrandTab(QStringLiteral("配对码配对"), true)), m_qr(new QrCode(kQrSide)),
      m_unavailable(new Notice(QString(), QString(), HezhangTone::amber, Glyph::warning)),
      m_endpoint(
          newEdit(QStringLiteral("IP 地址和端口"), QStringLiteral("例如 192.168.1.23:37123"))),
      m_code(newEdit(QStringLiteral("六位配对码"), QStringLiteral("例如 482913"))),
      m_address(
          newEdit(QStringLiteral("IP 地址和端口"), QStringLiteral("例如 192.168.1.23:41235"))),
      m_statusIcon(new GlyphIcon(Glyph::info, 14, &Palette::accent)),
      m_status(new TextLabel(QString(), text::emphasis())),
      m_nextStep(new TextLabel(QString(), text::secondary())),
      m_action(new HezhangButton(QStringLiteral("开始配对"))) {
    setObjectName(QStringLiteral("wireless-sheet"));
    setAccessibleName(QStringLiteral("无线连接"));
    m_qr->setObjectName(QStringLiteral("wireless-qr"));
    m_code->setMaxLength(12); // six digits, with room for spaces around
    // Only asks for the mode; the selected tab changes in refresh. The check is needed because
    // calling an empty std::function throws.
    m_qrTab->setOnTap([this] {
        if (m_commands.setMode) {
            m_commands.setMode(WirelessMode::qr);
        }
    });
    m_codeTab->setOnTap([this] {
        if (m_commands.setMode) {
            m_commands.setMode(WirelessMode::code);
        }
    });
    auto* bar = new WayBar;
    auto* tabs = new QHBoxLayout(bar);
    // The bottom margin of 1 keeps the tabs off the last pixel row, where WayBar paints its
    // hairline; as child widgets they would cover it.
    tabs->setContentsMargins(8, 0, 8, 1);
    tabs->setSpacing(2);
    tabs->addWidget(m_qrTab, 0, Qt::AlignVCenter);
    tabs->addWidget(m_codeTab, 0, Qt::AlignVCenter);
    tabs->addStretch(1);

    // The QR way.
    QVBoxLayout* qrColumn = nullptr;
    m_qrPage = page(qrColumn);
    // The code first: it must be in sight without scrolling.
    qrColumn->addWidget(m_qr, 0, Qt::AlignHCenter);
    qrColumn->addWidget(new GuideStepGroup(1, kOpenSwitch, kOpenSwitchSteps));
    qrColumn->addWidget(
        new GuideStepGroup(2, QStringLiteral("用手机扫码"),
                           {QStringLiteral("在“无线调试”页面点“使用二维码配对设备”。"),
                            QStringLiteral("扫描上面的二维码，配对和连接会自动完成。")}));
    auto* useCode = new LinkButton(QStringLiteral("改用配对码配对"));
    useCode->setOnTap([this] {
        if (m_commands.setMode) {
            m_commands.setMode(WirelessMode::code);
        }
    });
    m_unavailable->setTrailing(useCode);
    qrColumn->addWidget(m_unavailable);

    // The code way.
    QVBoxLayout* codeColumn = nullptr;
    m_codePage = page(codeColumn);
    // The fields first, like the QR code: what is typed stays in sight without scrolling.
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(labelled(QStringLiteral("IP 地址和端口"), m_endpoint), 3);
    fields->addWidget(labelled(QStringLiteral("六位配对码"), m_code), 2);
    codeColumn->addLayout(fields);
    codeColumn->addWidget(new GuideStepGroup(1, kOpenSwitch, kOpenSwitchSteps));
    codeColumn->addWidget(new GuideStepGroup(
        2, QStringLiteral("填写配对信息"),
        {QStringLiteral("在“无线调试”页面点“使用配对码配对设备”。"),
         QStringLiteral("把弹出窗口中的 IP 地址和端口、WLAN 配对码填到上面，点“开始配对”。")}));

    // After pairing, when the phone's address could not be found.
    QVBoxLayout* addressColumn = nullptr;
    m_addressPage = page(addressColumn);
    // Numbered 3 because both ways end with step 2, and this page takes the place of either.
    addressColumn->addWidget(
        new GuideStepGroup(3, QStringLiteral("填写手机的连接地址"),
                           {QStringLiteral("回到手机的“无线调试”页面。"),
                            QStringLiteral("把页面上方的“IP 地址和端口”填到下面，点“连接”。")}));
    addressColumn->addWidget(labelled(QStringLiteral("IP 地址和端口"), m_address));

    // The live status line.
    auto* status = new QWidget;
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(4);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    m_status->setWrap(true);
    m_status->setObjectName(QStringLiteral("wireless-status"));
    statusRow->addWidget(m_status, 1);
    statusColumn->addLayout(statusRow);
    m_nextStep->setWrap(true);
    statusColumn->addWidget(m_nextStep);

    // The status line and the three pages scroll together, while header, tabs and footer stay
    // outside the area. The stretch at the end takes spare height, so a short page stays at the
    // top.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    column->setSpacing(18);
    column->addWidget(status);
    column->addWidget(m_qrPage);
    column->addWidget(m_codePage);
    column->addWidget(m_addressPage);
    column->addStretch(1);
    auto* area = new ScrollArea;
    area->setWidget(content);

    m_action->setOnPressed([this] { act(); });
    // Enter reaches act() without passing the button, so disabling the button is not enough and
    // act() checks the status itself.
    for (QLineEdit* edit : {m_endpoint, m_code, m_address}) {
        connect(edit, &QLineEdit::returnPressed, this, [this] { act(); });
    }
    auto* leading =
        new TextLabel(QStringLiteral("连接成功后会自动关闭，并继续检查手机"), text::caption());
    auto* sheetColumn = new QVBoxLayout(this);
    sheetColumn->setContentsMargins(0, 0, 0, 0);
    sheetColumn->setSpacing(0);
    sheetColumn->addWidget(m_header);
    sheetColumn->addWidget(bar);
    sheetColumn->addWidget(area, 1);
    sheetColumn->addWidget(new SheetFooter(leading, {m_action}));
    // Must come after the layouts are built: setVisible(true) on a widget that has no parent yet
    // would open it as a window of its own. The session is compared with itself here, so the mode
    // counts as unchanged and no field takes the focus.
    refresh(m_session);
}

// Runs however the sheet goes, so the session is closed even when closeSheet was not the way out.
WirelessSheet::~WirelessSheet() {
    if (m_commands.closed) {
        m_commands.closed();
    }
}

QSize WirelessSheet::sizeFor(QSize window) {
    return TutorialSheet::sizeFor(window);
}

// Button and Enter both end here. While pairing or connecting nothing is sent, so a second Enter
// cannot start the work twice. The address case is tested before the mode, because a session in
// code mode can also wait for an address and must then connect, not pair again. In QR mode there
// is otherwise nothing to send. Texts go out as typed, spaces included.
void WirelessSheet::act() {
    if (m_session.status == WirelessStatus::pairing ||
        m_session.status == WirelessStatus::connecting) {
        return;
    }
    if (m_session.status == WirelessStatus::waitingForAddress) {
        if (m_commands.connect) {
            m_commands.connect(m_address->text());
        }
    } else if (m_session.mode == WirelessMode::code && m_commands.pair) {
        m_commands.pair(m_endpoint->text(), m_code->text());
    }
}

void WirelessSheet::refresh(const WirelessSession& session) {
    // Compared before m_session is overwritten; afterwards the old mode is gone.
    const bool modeChanged = session.mode != m_session.mode;
    m_session = session;
    const bool qr = session.mode == WirelessMode::qr;
    const bool working =
        session.status == WirelessStatus::pairing || session.status == WirelessStatus::connecting;
    const bool askAddress = session.status == WirelessStatus::waitingForAddress;
    m_qrTab->setSelected(qr);
    m_codeTab->setSelected(!qr);
    // Also true while pairing is still running. It locks only the other tab: pairing in code mode
    // gives false for the QR tab (not free, not qr) and true for the code tab, so the current one
    // never looks disabled.
    const bool pairedAlready = working || askAddress;
    m_qrTab->setEnabled(!pairedAlready || qr);
    m_codeTab->setEnabled(!pairedAlready || !qr);

    // With the two setVisible calls further down, exactly one page shows: the address page when an
    // address is asked for, otherwise the page of the mode.
    m_qrPage->setVisible(qr && !askAddress);
    const bool discoveryOff = session.status == WirelessStatus::qrUnavailable;
    m_qr->setText(session.qrPayload);
    // An empty payload hides the code, as there is nothing to scan. Without discovery the notice
    // stands in for it, while the numbered steps stay.
    m_qr->setVisible(qr && !discoveryOff && !session.qrPayload.isEmpty());
    m_unavailable->setVisible(qr && discoveryOff);
    m_unavailable->setMessage(QStringLiteral("这台电脑找不到局域网里的手机，扫码后无法完成配对。"
                                             "请改用配对码配对。"));
    m_codePage->setVisible(!qr && !askAddress);
    m_addressPage->setVisible(askAddress);
    // Read-only during the work, so the fields keep showing the values that were sent.
    for (QLineEdit* edit : {m_endpoint, m_code, m_address}) {
        edit->setReadOnly(working);
    }
    if (session.failed && session.status == WirelessStatus::waitingForCode) {
        m_code->clear(); // a used code never works again
    }
    // Only on the switch to code mode, so later status updates do not pull the cursor out of
    // another field. An endpoint already typed leaves the focus alone.
    if (modeChanged && !qr && m_endpoint->text().isEmpty()) {
        m_endpoint->setFocus();
    }

    m_status->setText(session.message);
    m_nextStep->setText(session.nextStep);
    m_nextStep->setVisible(!session.nextStep.isEmpty());
    m_statusIcon->setGlyph(session.failed ? Glyph::exclamation
                           : working      ? Glyph::refresh
                                          : Glyph::info);
    m_statusIcon->setColor(session.failed ? &Palette::red : &Palette::accent);

    // In QR mode the phone's scan starts the pairing, so the button appears there only to send an
    // address.
    m_action->setVisible(!qr || askAddress);
    m_action->setLabel(askAddress ? QStringLiteral("连接") : QStringLiteral("开始配对"));
    m_action->setEnabled(!working);
}

void WirelessSheet::closeSheet() {
    if (ModalHost* host = ModalHost::enclosing(this)) {
        host->close();
    }
}

void openWirelessSheet(QWidget* screen, std::shared_ptr<AssistantController> controller) {
    if (screen == nullptr || controller == nullptr || !controller->state().wirelessAvailable) {
        return;
    }
    // The callbacks and the observer hold the controller weakly: the sheet does not keep it alive,
    // and the observer stored in it makes no ownership cycle.
    const std::weak_ptr<AssistantController> weak = controller;
    // Shared because the closed command is built before addObserver returns the id; the id is
    // written into this same int later.
    auto observer = std::make_shared<int>(0);
    WirelessCommands commands;
    commands.setMode = [weak](WirelessMode mode) {
        if (auto c = weak.lock()) {
            c->setWirelessMode(mode);
        }
    };
    commands.pair = [weak](const QString& endpoint, const QString& code) {
        if (auto c = weak.lock()) {
            c->pairWireless(endpoint, code); // started, not awaited
        }
    };
    commands.connect = [weak](const QString& endpoint) {
        if (auto c = weak.lock()) {
            c->connectWireless(endpoint);
        }
    };
    // The observer goes first. The sheet's destructor is still running at this point and the
    // QPointer is not yet null, so a notification from closeWireless would otherwise reach a sheet
    // being destroyed.
    commands.closed = [weak, observer] {
        if (auto c = weak.lock()) {
            c->removeObserver(*observer);
            c->closeWireless();
        }
    };
    auto* sheet = new WirelessSheet(std::move(commands));
    QPointer<WirelessSheet> guard(sheet);
    ModalHost::open(screen, sheet, &WirelessSheet::sizeFor, true);
    *observer = controller->addObserver([weak, guard] {
        const auto c = weak.lock();
        if (!c || guard == nullptr) {
            return;
        }
        // The session is the sheet's only source: while there is one it is redrawn, and its
        // absence is the signal to close.
        if (c->state().wireless) {
            guard->refresh(*c->state().wireless);
        } else {
            guard->closeSheet(); // connected (or closed): the usual stages follow
        }
    });
    // Comes last so that the observer is already registered when the session starts. Until a
    // session arrives the sheet shows the default one drawn by its constructor.
    controller->openWireless(WirelessMode::qr); // a new QR code for every opening
}

} // namespace hezhang

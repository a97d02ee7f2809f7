/*
 * Turns the assistant's current stage into one column of widgets: a header, explanatory parts and,
 * where the user can act, a row of buttons. StagePanel::refresh maps the model's stage to a
 * PanelKind, builds a new Panel when the kind differs from the one on screen, then passes the
 * model to the panel's own refresh. Constructors lay out the fixed parts, while refresh fills in
 * what depends on the model, so a panel needs one refresh before it is shown. Buttons reach the
 * controller through the shared ScreenCommands pointer, which must outlive the panels. Commands
 * passed through Panel::operation are withheld while the model is busy, so those buttons must be
 * set again on a refresh.
 */
#include "ui/Panels.h"

#include "adb/WirelessPairing.h"
#include "design/Badges.h"
#include "design/CommandLine.h"
#include "design/ExpandableSection.h"
#include "design/GlyphTile.h"
#include "design/HezhangButton.h"
#include "design/InlineText.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Notice.h"
#include "design/StageHeader.h"
#include "design/StatusIcon.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "design/WidgetUtil.h"
#include "guide/Troubleshooting.h"
#include "ui/PanelParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QtMath>
#include <QVBoxLayout>

namespace hezhang {

namespace {

// Gap in pixels that the Panel constructor sets between the parts of its column. addHeader adds 4
// more below the header, so that gap comes to 18 + 4 = 22.
constexpr int kPanelSpacing = 18;
// Shown as the hint of a primary button. Panels pair it with the plain re-check, and kEnter with a
// button that confirms a step the user has just done or starts the main action.
const QString kCtrlR = QStringLiteral("Ctrl+R");
const QString kEnter = QStringLiteral("↵");
const QString kRecheck = QStringLiteral("重新检测");
const QString kOpenTutorial = QStringLiteral("打开连接教程");
const QString kOtherPhone = QStringLiteral("检测其他手机");
const QString kViewTutorial = QStringLiteral("查看教程");
const QString kWirelessEntry = QStringLiteral("改用无线连接（Android 11 及以上）");
const QString kUseWireless = QStringLiteral("改用无线连接");

// ---- busy ----------------------------------------------------------------------------------

class BusyPanel : public Panel {
public:
    // The header stays blank until refresh, because one BusyPanel serves three stages and its
    // words depend on which of them is running.
    explicit BusyPanel(const ScreenCommands* commands) : Panel(PanelKind::busy, commands) {
        m_header = addHeader();
    }
    void refresh(const ScreenModel& model) override {
        QString title;
        QString subtitle;
        // Going from one busy stage to another keeps the same widget and changes just these words.
        // panelKindOf sends initializing, scanning and checkingPhone here, so the default branch
        // is the text for scanning.
        switch (model.stage) {
        case AssistantStage::initializing:
            title = QStringLiteral("正在准备修复工具");
            subtitle = QStringLiteral("首次启动可能需要一点时间，请稍候。");
            break;
        case AssistantStage::checkingPhone:
            title = QStringLiteral("正在检查禾账");
            subtitle = QStringLiteral("正在确认安装版本和自动恢复能力。");
            break;
        default:
            title = QStringLiteral("正在查找手机");
            subtitle = QStringLiteral("请使用数据线连接 Android 手机。");
            break;
        }
        m_header->setContent(Glyph::none, HezhangTone::blue, true, title, subtitle);
    }

private:
    StageHeader* m_header;
};

// ---- no phone ------------------------------------------------------------------------------

// A checklist line: title in the base style, hint below in the caption role.
QWidget* checklistContent(const QString& title, const QString& hint) {
    // Created without a parent, so the caller has to place it in a widget tree; here
    // ListRow::setContent receives it. The two labels become children of the box once they are
    // added to its layout. Both wrap, which makes the height of the box depend on the width it is
    // given.
    auto* box = new QWidget;
    heightForWidthPolicy(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* t = new TextLabel(title, text::base());
    t->setWrap(true);
    auto* h = new TextLabel(hint, text::caption());
    h->setWrap(true);
    column->addWidget(t);
    column->addWidget(h);
    return box;
}

// Shown while no phone is listed. It has two forms: the usual one with the checklist, buttons and
// help, and a reduced one with little more than the hint, used when the hint says that the phone
// can't be repaired. Widgets for both are built once, and refresh switches their visibility.
class NoDevicePanel : public Panel {
public:
    explicit NoDevicePanel(const ScreenCommands* commands) : Panel(PanelKind::noDevice, commands) {
        addHeader()->setContent(
            Glyph::phone, HezhangTone::neutral, false, QStringLiteral("连接你的 Android 手机"),
            QStringLiteral("使用数据线连接电脑。识别成功后，会自动进入下一步。"));
        // What the USB bus shows while adb lists nothing.
        m_hint = new Notice(QString(), QString(), HezhangTone::amber, Glyph::warning);
        // A second link of the same sort is made for the checklist below, since a widget can sit
        // in just one place. This one is kept in a field because refresh shows or hides it
        // according to the hint.
        m_hintTutorial = tutorialLink();
        m_hint->setTrailing(m_hintTutorial);
        // Hidden explicitly before it joins the column. Qt respects an explicit hide when the
        // parent is shown later, so the empty notice doesn't flash up before the first refresh.
        m_hint->hide();
        add(m_hint);
        auto* card = new ListCard;
        const QList<std::pair<QString, QString>> lines{
            {QStringLiteral("使用支持数据传输的数据线"), QStringLiteral("部分充电线无法连接设备")},
            {QStringLiteral("打开手机的 USB 调试"),
             QStringLiteral("在开发者选项中开启，不同品牌位置不同")},
            {QStringLiteral("在手机上允许这台电脑调试"),
             QStringLiteral("弹窗出现时勾选“始终允许”，再点击允许")},
        };
        // The links are attached by position: row 0, the cable, gets the wireless link and row 1,
        // USB debugging, gets the tutorial link. Reordering the lines above means changing these
        // indexes too.
        for (int i = 0; i < lines.size(); ++i) {
            auto* row = new ListRow;
            row->setLeading(new StatusIcon(HezhangStatus::pending));
            row->setContent(checklistContent(lines[i].first, lines[i].second));
            if (i == 1) {
                row->setTrailing(tutorialLink());
            }
            if (i == 0) {
                // Without a data cable (or a driver) the phone can still come over Wi-Fi.
                m_cableWireless = new LinkButton(kUseWireless);
                m_cableWireless->setOnTap([this] { openWireless(); });
                row->setTrailing(m_cableWireless);
            }
            card->addChild(row);
        }
        m_steps = card;
        add(card);
        m_actions = new ActionRow(new AutoDetectIndicator);
        add(m_actions);

        m_notice = new QWidget;
        heightForWidthPolicy(m_notice);
        auto* noticeRow = new QHBoxLayout(m_notice);
        noticeRow->setContentsMargins(0, 0, 0, 0);
        noticeRow->setSpacing(6);
        const TextRole role = text::smallSecondary().withColor(&Palette::red);
        auto* icon = new GlyphIcon(Glyph::exclamation, 14, &Palette::red);
        // The icon is as tall as one text line, rounded up, and aligned to the top, so it stays
        // beside the first line when the message wraps. A line height of 19.5, for example, gives
        // a box of 14 by 20.
        icon->setFixedSize(14, qCeil(role.lineHeightPx()));
        noticeRow->addWidget(icon, 0, Qt::AlignTop);
        m_noticeText = new TextLabel(QString(), role);
        m_noticeText->setWrap(true);
        noticeRow->addWidget(m_noticeText, 1);
        add(m_notice);

        m_help = new ExpandableSection(QStringLiteral("还是检测不到手机？"),
                                       new BulletList(noPhoneHelpList()));
        add(m_help);
    }
    void refresh(const ScreenModel& model) override {
        // The hint is optional. When it is absent the notice is hidden and its old message stays
        // in place unseen, so the text is touched only when there is something to say.
        m_hint->setVisible(model.connectionHint.has_value());
        if (model.connectionHint) {
            m_hint->setMessage(connectionHintText(*model.connectionHint, model.wirelessAvailable));
            m_hintTutorial->setVisible(connectionHintOffersTutorial(*model.connectionHint));
        }
        // The link sits inside the checklist card, so it appears only if the card is shown as
        // well; hiding m_steps below takes it along.
        m_cableWireless->setVisible(model.wirelessAvailable);
        // A phone that can never be repaired: no steps to connect it, nothing to detect again.
        // Another phone plugged in is still found on its own.
        const bool ruledOut =
            model.connectionHint && connectionHintRulesOutRepair(*model.connectionHint);
        // With a hint that rules out repair, ruledOut is true and the steps, buttons and help go
        // away together. With no hint, or one that leaves repair possible, ruledOut is false and
        // they come back, so the panel recovers without being rebuilt.
        m_steps->setVisible(!ruledOut);
        m_actions->setVisible(!ruledOut);
        m_help->setVisible(!ruledOut);
        // Set on each refresh because operation returns an empty action while the model is busy
        // and the real one afterwards. Setting it once in the constructor would freeze whichever
        // state held then.
        m_actions->setPrimary(kRecheck, operation(model, m_commands->detect), kCtrlR);
        if (model.wirelessAvailable) {
            m_actions->setSecondary(kWirelessEntry, [this] { openWireless(); });
        } else {
            // The row outlives a single refresh, so the wireless entry has to be taken back
            // explicitly once wireless is no longer available; otherwise the button from an
            // earlier model would remain.
            m_actions->setSecondary(QString(), nullptr);
        }
        m_notice->setVisible(model.notice.has_value() && !ruledOut);
        m_noticeText->setText(model.notice.value_or(QString()));
    }

private:
    // The command may be unset, and calling an empty std::function throws, hence the test. It is
    // looked up at the moment of the tap, not when the link is built.
    void openWireless() {
        if (m_commands->openWireless) {
            m_commands->openWireless();
        }
    }
    // Returns a new link on each call, without a parent; the caller hands it to the row or notice
    // that will hold it.
    LinkButton* tutorialLink() {
        auto* link = new LinkButton(kViewTutorial);
        link->setOnTap([this] { m_commands->openTutorial(); });
        return link;
    }

    Notice* m_hint;
    LinkButton* m_hintTutorial;
    // Lives in the first checklist row and follows model.wirelessAvailable, as the secondary
    // button in m_actions does.
    LinkButton* m_cableWireless = nullptr;
    ListCard* m_steps;
    ActionRow* m_actions;
    QWidget* m_notice;
    TextLabel* m_noticeText;
    ExpandableSection* m_help;
};

// ---- status panels -------------------------------------------------------------------------

struct StatusVariant {
    // Holds what differs between the kinds that share StatusPanel. statusVariant fills it by
    // position, so the order of the fields must match the initializer lists there. Empty steps
    // mean no numbered list, tutorial adds the secondary button, and autoDetect puts the indicator
    // into the action row.
    Glyph glyph;
    HezhangTone tone;
    QString title;
    QString subtitle;
    QStringList steps;
    QString primary;
    QString hint;
    bool tutorial;
    bool autoDetect;
};

// Gives the fixed wording for a kind. Three kinds have their own case; the value after the switch
// belongs to sameNames, the fourth kind that createPanel sends to StatusPanel.
StatusVariant statusVariant(PanelKind kind) {
    switch (kind) {
    case PanelKind::confirmOnPhone:
        return {Glyph::phone,
                HezhangTone::blue,
                QStringLiteral("请在手机上允许 USB 调试"),
                QStringLiteral("手机上会出现“是否允许 USB 调试”的询问。"),
                {QStringLiteral("勾选“始终允许使用这台计算机进行调试”"),
                 QStringLiteral("点击“允许”，然后保持手机解锁")},
                QStringLiteral("我已允许"),
                kEnter,
                true,
                true};
    case PanelKind::unstable:
        return {Glyph::unstableLink,
                HezhangTone::amber,
                QStringLiteral("手机连接不稳定"),
                QStringLiteral("请拔下数据线后重新连接，并保持手机解锁。"),
                {},
                kRecheck,
                kCtrlR,
                true,
                true};
    case PanelKind::unsupported:
        return {Glyph::warning,
                HezhangTone::amber,
                QStringLiteral("手机当前状态无法修复"),
                QStringLiteral("请让手机正常开机并进入桌面，然后重新连接。"),
                {},
                kRecheck,
                kCtrlR,
                false,
                true};
    // sameNames arrives here. Its text asks the user to leave a single phone connected, and its
    // last two flags are false: no tutorial button and no auto-detect indicator.
    default:
        break;
    }
    return {Glyph::phone,
            HezhangTone::amber,
            QStringLiteral("连接了多台相同的手机"),
            QStringLiteral("为了避免修复错手机，请暂时只保留一台手机连接。"),
            {},
            kRecheck,
            kCtrlR,
            false,
            false};
}

class StatusPanel : public Panel {
public:
    StatusPanel(PanelKind kind, const ScreenCommands* commands)
        : Panel(kind, commands), m_variant(statusVariant(kind)) {
        m_header = addHeader();
        m_header->setContent(m_variant.glyph, m_variant.tone, false, m_variant.title,
                             m_variant.subtitle);
        // Only confirmOnPhone carries steps, so the other three kinds go straight from the header
        // to what follows.
        if (!m_variant.steps.isEmpty()) {
            auto* steps = new NumberedSteps;
            steps->setSteps(m_variant.steps);
            add(steps);
        }
        // The help block is built for this kind alone. refresh relies on that: a non-null
        // m_usbHelp is its test for the unsupported kind, so creating the block for another kind
        // would also make refresh replace that kind's title and subtitle.
        if (kind == PanelKind::unsupported) {
            m_usbHelp = new QWidget;
            heightForWidthPolicy(m_usbHelp);
            auto* column = new QVBoxLayout(m_usbHelp);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            column->addWidget(
                new Notice(QString(), usbPermissionHelp(), HezhangTone::blue, Glyph::info));
            for (const QString& command : usbPermissionCommands()) {
                column->addWidget(new CommandLine(command));
            }
            // Starts hidden because the constructor has no model yet; refresh decides whether the
            // permission commands apply.
            m_usbHelp->setVisible(false);
            add(m_usbHelp);
        }
        m_actions = new ActionRow(m_variant.autoDetect ? new AutoDetectIndicator : nullptr);
        add(m_actions);
        if (m_variant.tutorial) {
            m_actions->setSecondary(kOpenTutorial, [this] { m_commands->openTutorial(); });
        }
    }
    void refresh(const ScreenModel& model) override {
        // For unsupported, the title and subtitle from statusVariant are just a starting value,
        // replaced here on each refresh by words that depend on the model. The glyph and tone stay
        // those of the variant. The other kinds keep the header set in the constructor.
        if (m_usbHelp != nullptr) {
            m_usbHelp->setVisible(showsUsbPermissionHelp(model));
            // What keeps the phone out: the PC's permission, or the mode the phone is in.
            const StatusWords words = unsupportedStateWords(model);
            m_header->setContent(m_variant.glyph, m_variant.tone, false, words.title,
                                 words.subtitle);
        }
        // The variant supplies the label and hint, but the action is the same for the four kinds:
        // run detection again. While the model is busy, operation supplies an empty action
        // instead.
        m_actions->setPrimary(m_variant.primary, operation(model, m_commands->detect),
                              m_variant.hint);
    }

private:
    StatusVariant m_variant;
    StageHeader* m_header;
    QWidget* m_usbHelp = nullptr;
    ActionRow* m_actions;
};

// ---- device picker -------------------------------------------------------------------------

class DevicePickerPanel : public Panel {
public:
    explicit DevicePickerPanel(const ScreenCommands* commands)
        : Panel(PanelKind::picker, commands) {
        addHeader()->setContent(Glyph::phone, HezhangTone::blue, false,
                                QStringLiteral("请选择要修复的手机"),
                                QStringLiteral("检测到多台手机，请确认本次需要操作的设备。"));
        // A fixed slot for the list card. Adding a rebuilt card straight to the panel's column
        // would append it below the buttons; inside the holder it keeps its place above them.
        m_holder = new QWidget;
        heightForWidthPolicy(m_holder);
        auto* column = new QVBoxLayout(m_holder);
        column->setContentsMargins(0, 0, 0, 0);
        add(m_holder);
        m_actions = new ActionRow;
        add(m_actions);
    }
    void refresh(const ScreenModel& model) override {
        const QList<AdbDevice> devices = pickableDevices(model);
        // The null test matters on the first pass: m_shown starts empty, so an empty device list
        // would compare equal and no card would be made. After that, a list of A and B followed by
        // the same A and B keeps the rows, while A, B and C builds a new card.
        if (m_card == nullptr || devices != m_shown) {
            discardLater(m_card);
            m_card = new ListCard;
            for (const AdbDevice& device : devices) {
                m_card->addChild(new DevicePickerRow(device, m_commands->selectDevice));
            }
            m_holder->layout()->addWidget(m_card);
            // Must be updated together with the card, since the next refresh compares against it.
            // If it were left stale, the rows would be rebuilt on later refreshes even though the
            // list had not changed.
            m_shown = devices;
        }
        m_actions->setPrimary(kRecheck, operation(model, m_commands->detect), kCtrlR);
    }

private:
    QWidget* m_holder;
    // Null until the first refresh, then the card now in m_holder. It is replaced as a whole; rows
    // are not added or removed one at a time.
    ListCard* m_card = nullptr;
    // The rows on screen, to rebuild them only when the list changes.
    QList<AdbDevice> m_shown;
    ActionRow* m_actions;
};

// ---- phone check ---------------------------------------------------------------------------

TextRole versionRole() {
    // Monospaced like other technical text, but in the normal text colour. The update panel uses
    // it for both the current and the minimum version, so the two can be compared by eye.
    return text::monospace().withColor(&Palette::text);
}

// Empty when there has been no inspection. The callers choose their own fallback: the update panel
// says the version is unknown, and the ready panel says the app is installed.
QString appVersion(const ScreenModel& model) {
    return model.inspection ? versionText(*model.inspection) : QString();
}

// The rows the device cards are described by.
DeviceCardRow systemRow() {
    // Described by a read callback instead of a fixed text, because the value comes from the
    // model: the inspected device's system text, or plain "Android" while there is no inspection.
    return {.label = QStringLiteral("系统"), .read = [](TextLabel* text, const ScreenModel& model) {
                text->setText(model.inspection ? systemText(model.inspection->device)
                                               : QStringLiteral("Android"));
            }};
}

// The state is fixed text because the kind of panel already settles it: ReadyPanel passes "not yet
// enabled" and FinishedPanel "enabled". Neither row consults the model.
DeviceCardRow recoveryRow(const QString& state, const DeviceCardRow::Badge& badge) {
    return {.label = QStringLiteral("自动恢复"), .text = state, .badge = badge};
}

// The phone is connected but the app was not found. The card and instructions are fixed apart from
// the system row; the notice about another user appears only when otherUserText finds something to
// say.
class AppMissingPanel : public Panel {
public:
    explicit AppMissingPanel(const ScreenCommands* commands)
        : Panel(PanelKind::appMissing, commands) {
        addHeader()->setContent(Glyph::appMissing, HezhangTone::amber, false,
                                QStringLiteral("请先在手机上安装禾账"),
                                QStringLiteral("手机已经连接成功，但没有检测到禾账 App。"));
        m_card = new DeviceCard({
            systemRow(),
            {.label = QStringLiteral("禾账"),
             .text = QStringLiteral("没有检测到禾账"),
             .badge = {{QStringLiteral("未安装"), HezhangTone::amber}}},
        });
        add(m_card);
        // Installed for the phone's owner, not for the user in front of it.
        m_otherUser = new Notice(QString(), QString(), HezhangTone::amber, Glyph::warning);
        // Gives the notice a stable name by which it can be found among the panel's children,
        // since the panel also holds a second Notice with the installation advice.
        m_otherUser->setObjectName(QStringLiteral("other-user-notice"));
        m_otherUser->hide();
        add(m_otherUser);
        add(new Notice(QString(),
                       QStringLiteral("请先在手机应用商店或禾账官网安装禾账。安装完成后，点击下方"
                                      "“安装好了，重新检测”继续，无需重新打开助手。"),
                       HezhangTone::neutral, Glyph::info));
        m_actions = new ActionRow;
        add(m_actions);
    }
    void refresh(const ScreenModel& model) override {
        m_card->refresh(model);
        const std::optional<QString> otherUser = otherUserText(model);
        // Both calls run on each refresh, so when the text disappears the notice is hidden and its
        // old message cleared as well.
        m_otherUser->setVisible(otherUser.has_value());
        m_otherUser->setMessage(otherUser.value_or(QString()));
        m_actions->setPrimary(QStringLiteral("安装好了，重新检测"),
                              operation(model, m_commands->detect), kEnter);
    }

private:
    DeviceCard* m_card;
    Notice* m_otherUser;
    ActionRow* m_actions;
};

class AppUpdatePanel : public Panel {
public:
    explicit AppUpdatePanel(const ScreenCommands* commands)
        : Panel(PanelKind::appUpdate, commands) {
        addHeader()->setContent(
            Glyph::update, HezhangTone::amber, false, QStringLiteral("请将禾账更新到新版本"),
            QStringLiteral("当前版本暂不支持自动恢复能力，更新后才能继续修复。"));
        // Sets the installed version against the minimum one. The first row reads the model and
        // may wrap to two lines for a long version text; the minimum comes from
        // minimumVersionText() once, at construction, and doesn't change with the model.
        m_card = new DeviceCard({
            {.label = QStringLiteral("当前版本"),
             .read =
                 [](TextLabel* text, const ScreenModel& model) {
                     const QString version = appVersion(model);
                     text->setText(version.isEmpty() ? QStringLiteral("版本未知") : version);
                 },
             .role = versionRole(),
             .wrap = true,
             .maxLines = 2,
             .badge = {{QStringLiteral("需要更新"), HezhangTone::amber}}},
            {.label = QStringLiteral("最低支持"),
             .text = minimumVersionText(),
             .role = versionRole()},
        });
        add(m_card);
        add(new Notice(
            QString(),
            QStringLiteral("请在手机应用商店或禾账官网更新禾账，无需重新连接手机或重启本助手。"),
            HezhangTone::neutral, Glyph::info));
        m_actions = new ActionRow;
        add(m_actions);
    }
    void refresh(const ScreenModel& model) override {
        m_card->refresh(model);
        m_actions->setPrimary(QStringLiteral("更新好了，重新检测"),
                              operation(model, m_commands->detect), kEnter);
    }

private:
    DeviceCard* m_card;
    ActionRow* m_actions;
};

// The phone can be repaired. refresh gives the panel one of two forms, the ordinary start and the
// one that first asks for the security switch, and both use the same header and buttons. Because
// these widgets persist, each form has to set the header, the primary and the secondary button
// itself.
class ReadyPanel : public Panel {
public:
    explicit ReadyPanel(const ScreenCommands* commands) : Panel(PanelKind::ready, commands) {
        m_header = addHeader();
        m_card = new DeviceCard({
            systemRow(),
            {.label = QStringLiteral("禾账"),
             .read =
                 [](TextLabel* text, const ScreenModel& model) {
                     const QString version = appVersion(model);
                     // The role is set along with the text because the label may be reused with
                     // another model: a version is monospaced, while the fallback word uses the
                     // base style.
                     text->setRole(version.isEmpty() ? text::base() : versionRole());
                     text->setText(version.isEmpty() ? QStringLiteral("已安装") : version);
                 },
             .badge = {{QStringLiteral("满足要求"), HezhangTone::green, Glyph::check}}},
            recoveryRow(QStringLiteral("尚未开启"),
                        {QStringLiteral("待修复"), HezhangTone::neutral}),
        });
        add(m_card);
        m_switchWarning =
            new Notice(QString(), kSecuritySwitchWarning, HezhangTone::amber, Glyph::warning);
        auto* link = new LinkButton(kViewTutorial);
        link->setOnTap([this] { m_commands->openTutorial(); });
        // The link is handed over once and stays in the notice, so showing or hiding the warning
        // takes it along.
        m_switchWarning->setTrailing(link);
        m_switchWarning->hide();
        add(m_switchWarning);
        // What the last operation did here (a revoke), until the stage changes.
        m_notice = new Notice(QString(), QString(), HezhangTone::blue, Glyph::info);
        // Tells this notice apart from the switch warning, which is a Notice in the same column.
        m_notice->setObjectName(QStringLiteral("stage-notice"));
        m_notice->hide();
        add(m_notice);
        m_actions = new ActionRow;
        add(m_actions);
    }
    void refresh(const ScreenModel& model) override {
        m_card->refresh(model);
        m_notice->setVisible(model.notice.has_value());
        m_notice->setMessage(model.notice.value_or(QString()));
        // When this is true, re-checking becomes the primary action and repair moves to the
        // secondary button; the early return then keeps the ordinary header and buttons below from
        // overwriting them. When a later model turns it false, the code after the block restores
        // the ordinary form.
        const bool switchOff = warnsOfSecuritySwitch(model);
        m_switchWarning->setVisible(switchOff);
        if (switchOff) {
            // The switch first; the repair stays allowed, since the switch may have been turned
            // on since the inspection.
            m_header->setContent(Glyph::phone, HezhangTone::amber, false,
                                 QStringLiteral("还差一步：打开“USB 调试（安全设置）”"),
                                 QStringLiteral("在手机的开发者选项中打开它，然后点击"
                                                "“已打开，重新检测”。"));
            m_actions->setPrimary(QStringLiteral("已打开，重新检测"),
                                  operation(model, m_commands->detect), kEnter);
            m_actions->setSecondary(QStringLiteral("仍然尝试修复"),
                                    operation(model, m_commands->startRepair));
            return;
        }
        m_header->setContent(Glyph::phone, HezhangTone::blue, false,
                             QStringLiteral("手机已连接，可以开始修复"),
                             QStringLiteral("修复会为禾账开启自动恢复能力，通常几秒钟即可完成。"));
        m_actions->setPrimary(QStringLiteral("开始修复"), operation(model, m_commands->startRepair),
                              kEnter);
        // Detection is the way back to finding another phone. Like the primary button, it gets an
        // empty action while the model is busy.
        m_actions->setSecondary(kOtherPhone, operation(model, m_commands->detect));
    }

private:
    StageHeader* m_header;
    DeviceCard* m_card;
    Notice* m_notice;
    Notice* m_switchWarning;
    ActionRow* m_actions;
};

// ---- finish step ---------------------------------------------------------------------------

class ProgressPanel : public Panel {
public:
    // Shared by fixing and revoking, which differ in wording only. Any kind other than fixing gets
    // the revoke texts, so createPanel must send no other kind here.
    ProgressPanel(PanelKind kind, const ScreenCommands* commands) : Panel(kind, commands) {
        const bool repair = kind == PanelKind::fixing;
        addHeader()->setContent(Glyph::none, HezhangTone::blue, true,
                                repair ? QStringLiteral("正在为禾账开启恢复能力")
                                       : QStringLiteral("正在撤销自动恢复能力"),
                                repair ? QStringLiteral("通常几秒内完成，请保持手机解锁。")
                                       : QStringLiteral("请保持手机连接，完成前不要关闭助手。"));
        // The step states are constants, not live progress: the first two are shown as done and
        // the last as running for as long as the panel is up. Leaving the stage replaces the
        // panel.
        add(new ProgressSteps({
            {QStringLiteral("确认手机连接"), HezhangStatus::done},
            {repair ? QStringLiteral("检查禾账状态") : QStringLiteral("检查当前授权"),
             HezhangStatus::done},
            {repair ? QStringLiteral("写入修复授权") : QStringLiteral("撤销修复授权"),
             HezhangStatus::running},
        }));
        add(new Notice(QString(), QStringLiteral("完成前请不要拔掉数据线，也不要锁定手机"),
                       HezhangTone::amber, Glyph::warning));
    }
    // Everything shown depends on the kind, which is fixed at construction. There is no action row
    // either, so the user can't start another operation from here.
    void refresh(const ScreenModel&) override {}
};

// Shared by alreadyFixed and success, which differ only in the header: one says that nothing needs
// repeating, the other that the repair has just been verified. The card, farewell notice and
// buttons are the same.
class FinishedPanel : public Panel {
public:
    FinishedPanel(PanelKind kind, const ScreenCommands* commands) : Panel(kind, commands) {
        const bool before = kind == PanelKind::alreadyFixed;
        addHeader()->setContent(
            Glyph::check, HezhangTone::green, false,
            before ? QStringLiteral("禾账已具备自动恢复能力")
                   : QStringLiteral("禾账已开启自动恢复能力"),
            before ? QStringLiteral("这台手机已经完成修复，无需重复操作。")
                   : QStringLiteral("修复已完成，授权状态已经过验证。之后无障碍服务被系统关闭时，"
                                    "禾账会尝试自动恢复。"));
        m_card = new DeviceCard({
            recoveryRow(QStringLiteral("已开启"),
                        {QStringLiteral("已验证"), HezhangTone::green, Glyph::check}),
            {.label = QStringLiteral("在禾账中确认"),
             .text = QStringLiteral("设置 → 自动记账 → 高级修复，显示“已授权”"),
             .wrap = true},
        });
        add(m_card);
        // The cable wording is a starting value; the constructor has no inspection from which to
        // tell how the phone is connected. refresh sets the right text.
        m_handOver = new Notice(QStringLiteral("接下来就交给禾账哦"), handOverText(false),
                                HezhangTone::green, Glyph::sparkle, true);
        add(m_handOver);
        m_actions = new ActionRow;
        // Set once and without operation, so the exit action is not withheld while the model is
        // busy. The secondary button is set in refresh because it does depend on that.
        m_actions->setPrimary(
            QStringLiteral("完成并退出"), [this] { m_commands->exitApplication(); }, kEnter);
        add(m_actions);
        m_advanced = new AdvancedOptions(m_commands->copyDiagnosticLog, m_commands->startRevoke);
        add(m_advanced);
    }
    void refresh(const ScreenModel& model) override {
        m_card->refresh(model);
        // The wireless text needs both an inspection and a serial that isWirelessSerial accepts.
        // Without an inspection the condition is false and the cable text is used.
        m_handOver->setMessage(
            handOverText(model.inspection && isWirelessSerial(model.inspection->device.serial)));
        m_actions->setSecondary(kOtherPhone, operation(model, m_commands->detect));
        // The advanced commands were handed over in the constructor without going through
        // operation, so the busy state has to be passed on separately here.
        m_advanced->setBusy(model.busyForUser());
        m_advanced->setLogEmpty(model.diagnosticText.isEmpty());
    }

private:
    // The two texts differ in the first step: a wireless phone has wireless debugging to turn off,
    // while a cabled one is simply disconnected.
    static QString handOverText(bool wireless) {
        return wireless
                   ? QStringLiteral("现在可以在手机上关闭无线调试，并关闭 USB 调试和开发者模式，"
                                    "已经授予的权限不会受影响。这个助手也完成使命啦，不再需要"
                                    "时可以直接删除。")
                   : QStringLiteral("现在可以断开手机，并关闭 USB 调试和开发者模式，已经授予的"
                                    "权限不会受影响。这个助手也完成使命啦，不再需要时可以直接"
                                    "删除。");
    }

    DeviceCard* m_card;
    Notice* m_handOver;
    ActionRow* m_actions;
    AdvancedOptions* m_advanced;
};

// The fallback for a failed operation. Its title, message and check steps come from functions of
// the model, so a second failure with another cause updates the same widget in place.
class FailurePanel : public Panel {
public:
    explicit FailurePanel(const ScreenCommands* commands) : Panel(PanelKind::failure, commands) {
        m_header = addHeader();
        m_steps = new NumberedSteps;
        add(new TitledSection(QStringLiteral("按以下顺序检查"), m_steps));
        m_actions = new ActionRow;
        add(m_actions);
        m_log = new LogSection(m_commands->copyDiagnosticLog);
        add(m_log);
    }
    void refresh(const ScreenModel& model) override {
        m_header->setContent(Glyph::error, HezhangTone::red, false, failureTitle(model),
                             failureMessage(model));
        m_steps->setSteps(failureSteps(model));
        // Goes through recheck instead of plain detect, since a failure may call for
        // initialization to be run again before phones can be looked for.
        m_actions->setPrimary(kRecheck, recheck(model), kCtrlR);
        if (failureOffersTutorial(model)) {
            m_actions->setSecondary(
                kOpenTutorial, [this] { m_commands->openTutorial(); }, Glyph::book);
        } else {
            // A later failure may not offer the tutorial, and the row is reused, so the button
            // from the previous one has to be withdrawn here.
            m_actions->setSecondary(QString(), nullptr);
        }
        m_log->setLogText(model.diagnosticText);
    }

private:
    StageHeader* m_header;
    NumberedSteps* m_steps;
    ActionRow* m_actions;
    LogSection* m_log;
};

} // namespace

// Several stages may share a kind, and one stage may lead to two kinds. StagePanel keeps its
// widget as long as this result stays the same, so merging or splitting kinds here also decides
// when expanded sections and focus are lost.
PanelKind panelKindOf(const ScreenModel& model) {
    switch (model.stage) {
    case AssistantStage::initializing:
    case AssistantStage::scanning:
    case AssistantStage::checkingPhone:
        return PanelKind::busy;
    case AssistantStage::noDevice:
        return PanelKind::noDevice;
    case AssistantStage::phoneConfirmationRequired:
        return PanelKind::confirmOnPhone;
    case AssistantStage::connectionUnstable:
        return PanelKind::unstable;
    case AssistantStage::unsupportedDeviceState:
        return PanelKind::unsupported;
    case AssistantStage::chooseDevice:
        // Choosing needs names the user can tell apart. If displayNamesUnique rejects the pickable
        // devices, the user is asked to leave one phone connected instead. This is evaluated on
        // each refresh, so unplugging one of the phones can turn sameNames into picker.
        return displayNamesUnique(pickableDevices(model)) ? PanelKind::picker
                                                          : PanelKind::sameNames;
    case AssistantStage::appMissing:
        return PanelKind::appMissing;
    case AssistantStage::appNeedsUpdate:
        return PanelKind::appUpdate;
    case AssistantStage::ready:
        return PanelKind::ready;
    case AssistantStage::alreadyFixed:
        return PanelKind::alreadyFixed;
    case AssistantStage::fixing:
        return PanelKind::fixing;
    case AssistantStage::success:
        return PanelKind::success;
    case AssistantStage::revoking:
        return PanelKind::revoking;
    case AssistantStage::failure:
        // Leaves the switch for the shared return below, which also gives the function a result
        // for a value outside the enum. With no default label, compilers that check enum switches
        // can point out a newly added stage.
        break;
    }
    return PanelKind::failure;
}

// Installs the vertical layout that add and addHeader depend on, so derived constructors can use
// both at once. The parent is usually null here, because createPanel passes none and StagePanel
// sets it afterwards.
Panel::Panel(PanelKind kind, const ScreenCommands* commands, QWidget* parent)
    : QWidget(parent), m_commands(commands), m_kind(kind) {
    heightForWidthPolicy(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kPanelSpacing);
}

// Appends at the bottom, so the order of calls in a constructor is the order on screen. The layout
// makes the widget a child of the panel, which then deletes it along with itself.
void Panel::add(QWidget* widget) {
    layout()->addWidget(widget);
}

// Meant to be called before add, since it too appends to the column. It returns a blank header,
// which the caller fills at once or in refresh.
StageHeader* Panel::addHeader() {
    auto* header = new StageHeader(Glyph::none, HezhangTone::neutral, false, QString(), QString());
    // The header's air below it is a little larger than between the other parts.
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The cast holds because the constructor installs a QVBoxLayout; a different layout type there
    // would make it invalid. addSpacing isn't part of the general QLayout interface.
    box->addWidget(header);
    box->addSpacing(4);
    return header;
}

// The busy state is tested when the button is set up, not when it is clicked, so a refresh has to
// follow each change of that state. The result is a copy of the command; a command replaced later
// reaches the button at the next refresh. An unset command gives the same empty action as a busy
// model.
std::function<void()> Panel::operation(const ScreenModel& model,
                                       const std::function<void()>& run) const {
    if (model.busyForUser() || !run) {
        return {};
    }
    return run;
}

// Picks initialize if recheckOperation asks for it and detect for any other answer, then applies
// the same busy rule as operation.
std::function<void()> Panel::recheck(const ScreenModel& model) const {
    return operation(model, recheckOperation(model) == ScreenOperation::initialize
                                ? m_commands->initialize
                                : m_commands->detect);
}

// The panel comes back without a parent, hidden and not yet refreshed; the caller owns it until it
// sets a parent. The kinds grouped here share a class and are told apart by the kind passed on, so
// a new kind in a group also needs its wording in that class.
Panel* createPanel(PanelKind kind, const ScreenCommands* commands) {
    switch (kind) {
    case PanelKind::busy:
        return new BusyPanel(commands);
    case PanelKind::noDevice:
        return new NoDevicePanel(commands);
    case PanelKind::confirmOnPhone:
    case PanelKind::unstable:
    case PanelKind::unsupported:
    case PanelKind::sameNames:
        return new StatusPanel(kind, commands);
    case PanelKind::picker:
        return new DevicePickerPanel(commands);
    case PanelKind::appMissing:
        return new AppMissingPanel(commands);
    case PanelKind::appUpdate:
        return new AppUpdatePanel(commands);
    case PanelKind::ready:
        return new ReadyPanel(commands);
    case PanelKind::alreadyFixed:
    case PanelKind::success:
        return new FinishedPanel(kind, commands);
    case PanelKind::fixing:
    case PanelKind::revoking:
        return new ProgressPanel(kind, commands);
    case PanelKind::failure:
        // failure falls through to the return below, which also covers a value outside the enum,
        // so the caller gets a panel in any case.
        break;
    }
    return new FailurePanel(commands);
}

// Holds no panel until the first refresh, which is why the size functions below check for null.
// There is no layout: this class places its single child itself and reports the child's size as
// its own.
StagePanel::StagePanel(const ScreenCommands* commands, QWidget* parent)
    : QWidget(parent), m_commands(commands) {
    heightForWidthPolicy(this);
}

void StagePanel::refresh(const ScreenModel& model) {
    const PanelKind kind = panelKindOf(model);
    // Compares kinds, not stages. Scanning followed by checkingPhone is busy both times, so the
    // panel stays and only its text changes; noDevice followed by ready makes a new one.
    const bool fresh = m_panel == nullptr || m_panel->kind() != kind;
    Panel* previous = nullptr;
    if (fresh) {
        // The old panel is remembered before m_panel is overwritten and let go after the new one
        // is shown, so the area isn't left empty in between.
        previous = m_panel;
        m_panel = createPanel(kind, m_commands);
        m_panel->setParent(this);
    }
    // Runs before the new panel is sized and shown, so its first appearance already has the right
    // text and visibility.
    m_panel->refresh(model);
    // What the last check the user started found, under the panel's buttons.
    if (auto* actions = m_panel->findChild<ActionRow*>()) {
        actions->setCaption(model.recheckCaption.value_or(QString()));
    }
    if (fresh) {
        // A new child gets neither a size nor visibility from a parent that has no layout, so both
        // are set by hand. updateGeometry then tells the surrounding layout that the size hints
        // now come from another panel.
        m_panel->setGeometry(rect());
        m_panel->show();
        discardLater(previous);
        updateGeometry();
    }
}

// Without a panel this is an invalid size, which Qt takes as having no preferred size.
QSize StagePanel::sizeHint() const {
    return m_panel != nullptr ? m_panel->sizeHint() : QSize();
}

QSize StagePanel::minimumSizeHint() const {
    return m_panel != nullptr ? m_panel->minimumSizeHint() : QSize();
}

// Passed on so that wrapped text in the panel gets the height it needs at the given width. It is 0
// until there is a panel.
int StagePanel::heightForWidth(int width) const {
    return m_panel != nullptr ? m_panel->heightForWidth(width) : 0;
}

// Does the work of a layout: the panel fills the whole area at each new size. Without it, the
// panel would keep the geometry it got when it was swapped in.
void StagePanel::resizeEvent(QResizeEvent* event) {
    if (m_panel != nullptr) {
        m_panel->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

// Qt sends LayoutRequest to a parent without a layout when a child's size hint changes, for
// example when a notice appears or a section expands. Nothing else here would react, so the change
// is passed up with updateGeometry; otherwise the surrounding layout would keep the old height.
// The event still goes on to QWidget.
bool StagePanel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::event(event);
}

} // namespace hezhang

/*
 * Composes the design widgets into the larger pieces that panels are made of: button rows,
 * numbered steps, titled sections, the log and the device rows. The pieces decide nothing about
 * the flow; their owner pushes in texts, actions and flags, or hands a device card the current
 * model to read from. A button is switched off by giving it an empty action, so the sections keep
 * their real actions in members to put back later. Both the info row and the picker row format a
 * phone through the same device line functions.
 */
#include "ui/PanelParts.h"

#include "design/Badges.h"
#include "design/ConnectionChip.h"
#include "design/ExpandableSection.h"
#include "design/FlowLayout.h"
#include "design/GlyphTile.h"
#include "design/HezhangButton.h"
#include "design/InlineText.h"
#include "design/ListCard.h"
#include "design/LogView.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "design/WidgetUtil.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hezhang {

namespace {

constexpr int kActionSpacing = 10;

} // namespace

ActionRow::ActionRow(QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_primary(new HezhangButton(QString(), HezhangButtonVariant::primary)),
      m_secondary(new HezhangButton(QString(), HezhangButtonVariant::secondary)),
      m_trailing(trailing), m_caption(new TextLabel(QString(), text::caption())) {
    // Wrapping makes the height depend on the width, so this widget and the button holder inside
    // it both take the height-for-width policy.
    heightForWidthPolicy(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* buttons = new QWidget;
    heightForWidthPolicy(buttons);
    auto* flow = new FlowLayout(buttons, kActionSpacing, kActionSpacing);
    flow->addWidget(m_primary);
    flow->addWidget(m_secondary);
    // Stays out of the flow until setSecondary brings a label.
    m_secondary->hide();
    if (m_trailing != nullptr) {
        // A little more air between the buttons and what follows them.
        m_trailing->setContentsMargins(6, 0, 0, 0);
        flow->addWidget(m_trailing);
    }
    column->addWidget(buttons);
    m_caption->setObjectName(QStringLiteral("recheck-caption"));
    m_caption->setWrap(true);
    m_caption->hide();
    column->addWidget(m_caption);
}

void ActionRow::setCaption(const QString& text) {
    m_caption->setText(text);
    m_caption->setVisible(!text.isEmpty());
}

void ActionRow::setPrimary(const QString& label, Action action, const QString& hint) {
    m_primary->setLabel(label);
    // The action is tested here, before the next statement moves it away; after the move it could
    // no longer tell whether the hint applies.
    m_primary->setShortcutHint(action ? hint : QString());
    m_primary->setOnPressed(std::move(action));
}

void ActionRow::setSecondary(const QString& label, Action action, Glyph icon) {
    // Visibility follows the label alone: a label with an empty action leaves the button visible
    // but disabled.
    m_secondary->setVisible(!label.isEmpty());
    m_secondary->setLabel(label);
    m_secondary->setIcon(icon);
    m_secondary->setOnPressed(std::move(action));
}

AutoDetectIndicator::AutoDetectIndicator(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    auto* dot = new PulsingDot(&Palette::amber);
    dot->setBackdrop(&Palette::background); // the panel lies on the window's background
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(QStringLiteral("正在自动检测"), text::caption()), 0,
                   Qt::AlignVCenter);
    // Keeps the indicator at its natural size, so a wider row does not stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

NumberedSteps::NumberedSteps(QWidget* parent) : QWidget(parent) {
    heightForWidthPolicy(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void NumberedSteps::setSteps(const QStringList& steps) {
    // The card check matters on the first call: an empty list equals the initial m_steps, yet must
    // still get past here to create the card and hide the widget.
    if (steps == m_steps && m_card != nullptr) {
        return;
    }
    m_steps = steps;
    // The rows are not patched one by one; any difference in the texts replaces the whole card.
    discardLater(m_card);
    m_card = new ListCard;
    for (int i = 0; i < steps.size(); ++i) {
        auto* row = new ListRow;
        row->setLeading(new NumberBadge(i + 1));
        row->setContentText(steps.at(i));
        m_card->addChild(row);
    }
    layout()->addWidget(m_card);
    setVisible(!steps.isEmpty());
}

TitledSection::TitledSection(const QString& title, QWidget* content, QWidget* trailing,
                             QWidget* parent)
    : QWidget(parent), m_title(new TextLabel(title, text::sectionLabel())), m_content(content) {
    heightForWidthPolicy(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the title all the spare width, which pushes the trailing element to the
    // right end.
    head->addWidget(m_title, 1, Qt::AlignVCenter);
    if (trailing != nullptr) {
        head->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);
    column->addWidget(content);
}

LogSection::LogSection(std::function<void(QWidget*)> copy, QWidget* parent)
    : TitledSection(
          QStringLiteral("诊断日志"), new LogView(kMaxLogHeight),
          new ToolButton(Glyph::copy, QStringLiteral("复制诊断日志"), QStringLiteral("复制")),
          parent) {
    // The log and the button are created in the base initializer, before this class's members
    // exist, so their pointers are fetched back here. The cast holds because the content passed
    // above is a LogView.
    m_log = static_cast<LogView*>(content());
    // The cause is among the newest lines.
    m_log->openAtEnd();
    // Found by type: the base constructor's layouts have already made the button a descendant of
    // this section. Another ToolButton added inside could be the one returned instead.
    m_copy = findChild<ToolButton*>();
    // Passes this section as the widget the copy was asked from, and is kept so that setLogText
    // can restore it after an empty log.
    m_copyAction = [this, copy = std::move(copy)] {
        copy(this);
    };
    // Starts with copying disabled. It has to come after m_log, m_copy and m_copyAction are set,
    // since setLogText uses all three.
    setLogText(QString());
}

void LogSection::setLogText(const QString& text) {
    m_log->setText(text);
    m_copy->setOnPressed(text.isEmpty() ? ToolButton::Action() : m_copyAction);
}

AdvancedOptions::AdvancedOptions(std::function<void(QWidget*)> copy, std::function<void()> revoke,
                                 QWidget* parent)
    : QWidget(parent),
      m_copy(new HezhangButton(QStringLiteral("复制诊断日志"), HezhangButtonVariant::secondary)),
      m_revoke(new HezhangButton(QStringLiteral("撤销修复能力"), HezhangButtonVariant::secondary)),
      m_revokeAction(std::move(revoke)) {
    heightForWidthPolicy(this);
    m_copy->setIcon(Glyph::copy);
    m_revoke->setIcon(Glyph::revoke);
    m_copyAction = [this, copy = std::move(copy)] {
        copy(this);
    };
    // Copying is enabled until setLogEmpty(true) is called; the busy flag does not touch it.
    m_copy->setOnPressed(m_copyAction);
    auto* buttons = new QWidget;
    heightForWidthPolicy(buttons);
    auto* flow = new FlowLayout(buttons, kActionSpacing, kActionSpacing);
    flow->addWidget(m_copy);
    flow->addWidget(m_revoke);
    m_section = new ExpandableSection(QStringLiteral("高级选项"), buttons);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_section);
    setBusy(false);
}

void AdvancedOptions::setBusy(bool busy) {
    // The member is copied, not moved, so a later setBusy(false) can install the same action
    // again.
    m_revoke->setOnPressed(busy ? InteractiveSurface::Action() : m_revokeAction);
}

void AdvancedOptions::setLogEmpty(bool empty) {
    m_copy->setOnPressed(empty ? InteractiveSurface::Action() : m_copyAction);
}

// Each gap belongs to the span before it, so leaving out the model code leaves no double gap: A, B
// and C give "A  B  C", and with an empty code "A  C". The serial is shown as passed; masking is
// the caller's job.
QList<InlineText::Span> deviceLineSpans(const QString& name, const QString& modelCode,
                                        const QString& maskedSerial) {
    const QString gap = QStringLiteral("  ");
    QList<InlineText::Span> spans{{name + gap, text::base()}};
    if (!modelCode.isEmpty()) {
        spans.append({modelCode + gap, text::caption()});
    }
    spans.append({maskedSerial, text::monospace().withColor(&Palette::textMuted)});
    return spans;
}

void setDeviceLine(InlineText* text, const std::optional<AdbDevice>& device) {
    if (!device) {
        text->setSpans({{QStringLiteral("Android 手机"), text::base()}});
        return;
    }
    text->setSpans(deviceLineSpans(device->displayName(), modelCodeBeside(*device),
                                   maskedSerial(device->serial)));
}

DeviceInfoRow::DeviceInfoRow(QWidget* parent) : ListRow(parent), m_text(new InlineText) {
    setLabel(QStringLiteral("设备"));
    setContent(m_text);
    // Shows the generic phone text until a device is known.
    setDevice(std::nullopt);
}

void DeviceInfoRow::setDevice(const std::optional<AdbDevice>& device) {
    setDeviceLine(m_text, device);
}

InfoRow::InfoRow(const QString& label, QWidget* parent)
    : ListRow(parent), m_text(new TextLabel(QString(), text::base())) {
    setLabel(label);
    setContent(m_text);
}

DeviceCard::DeviceCard(const QList<DeviceCardRow>& rows, QWidget* parent)
    : ListCard(parent), m_device(new DeviceInfoRow) {
    addChild(m_device);
    for (const DeviceCardRow& description : rows) {
        auto* row = new InfoRow(description.label);
        TextLabel* text = row->text();
        text->setRole(description.role);
        text->setWrap(description.wrap);
        text->setMaxLines(description.maxLines);
        text->setText(description.text);
        if (description.badge) {
            row->setTrailing(new ToneBadge(description.badge->label, description.badge->tone,
                                           description.badge->glyph));
        }
        addChild(row);
        m_rows.append(row);
        // Appended even when empty, because refresh pairs rows and readers by index. With a fixed
        // row followed by a read row, skipping the empty reader would put the second row's reader
        // at index 0, where it would write into the first row.
        m_readers.append(description.read);
    }
}

void DeviceCard::refresh(const ScreenModel& model) {
    // Without an inspection the device row falls back to the generic text instead of keeping the
    // previous phone.
    m_device->setDevice(model.inspection ? std::optional(model.inspection->device) : std::nullopt);
    for (int i = 0; i < m_rows.size(); ++i) {
        // A row without a reader keeps the text given at construction.
        if (m_readers.at(i)) {
            m_readers.at(i)(m_rows.at(i)->text(), model);
        }
    }
}

DevicePickerRow::DevicePickerRow(const AdbDevice& device,
                                 std::function<void(const AdbDevice&)> select, QWidget* parent)
    : ClickableRow(parent), m_text(new InlineText),
      m_chevron(new GlyphIcon(Glyph::chevronRight, 14, &Palette::textMuted)) {
    row()->setLeading(new GlyphIcon(Glyph::phone, 18, &Palette::textSecondary));
    row()->setContent(m_text);
    row()->setTrailing(m_chevron);
    setDeviceLine(m_text, device);
    if (device.isEmulator()) {
        // Said in words beside the name: an emulator and a phone may look alike otherwise.
        QList<InlineText::Span> spans = m_text->spans();
        // Index 1 is right after the name and exists for any device, since the line holds at least
        // the name and the serial. The word carries its own two spaces, so the line reads name,
        // 模拟器, model code if shown, serial, evenly spaced.
        spans.insert(1, {QStringLiteral("模拟器  "), text::caption().withColor(&Palette::amber)});
        m_text->setSpans(spans);
    }
    // Taken after the emulator word has been inserted, so the accessible label is read from the
    // finished line.
    setAccessibilityLabel(m_text->text());
    // The device is captured by value because the tap comes long after the constructor's reference
    // may have ended.
    setOnTap([device, select = std::move(select)] { select(device); });
    connect(this, &InteractiveSurface::interactionChanged, this,
            [this](const InteractionState& state) {
                m_chevron->setColor(state.hovered ? &Palette::text : &Palette::textMuted);
            });
}

} // namespace hezhang

#pragma once

#include "adb/AdbDevice.h"
#include "design/ClickableRow.h"
#include "design/Glyph.h"
#include "design/InlineText.h"
#include "design/InteractiveSurface.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/Typography.h"
#include "ui/ScreenModel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace hezhang {

class ExpandableSection;
class GlyphIcon;
class HezhangButton;
class InlineText;
class LogView;
class TextLabel;
class ToolButton;

// Buttons of a panel: the primary, an optional secondary and an optional trailing element, on
// one line that wraps when the width runs out. A button without an action is drawn disabled
// and shows no keyboard hint.
class ActionRow : public QWidget {
    Q_OBJECT
public:
    using Action = InteractiveSurface::Action;

    explicit ActionRow(QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setPrimary(const QString& label, Action action, const QString& hint);
    // An empty label removes the secondary button.
    void setSecondary(const QString& label, Action action, Glyph icon = Glyph::none);

    // A muted line under the buttons (what the last check found); empty hides it.
    void setCaption(const QString& text);

    HezhangButton* primary() const { return m_primary; }
    HezhangButton* secondary() const { return m_secondary; }
    QWidget* trailing() const { return m_trailing; }
    TextLabel* caption() const { return m_caption; }

private:
    HezhangButton* m_primary;
    HezhangButton* m_secondary;
    QWidget* m_trailing;
    TextLabel* m_caption;
};

// An amber pulsing dot and "正在自动检测": decoration, not a report of a running detection.
class AutoDetectIndicator : public QWidget {
    Q_OBJECT
public:
    explicit AutoDetectIndicator(QWidget* parent = nullptr);
};

// A card of texts, each led by its position counted from 1.
class NumberedSteps : public QWidget {
    Q_OBJECT
public:
    explicit NumberedSteps(QWidget* parent = nullptr);

    // Rebuilds the rows only when the texts differ.
    void setSteps(const QStringList& steps);
    QStringList steps() const { return m_steps; }
    ListCard* card() const { return m_card; }

private:
    QStringList m_steps;
    ListCard* m_card = nullptr;
};

// A section label across the width with an optional trailing element at its right end, and the
// content below.
class TitledSection : public QWidget {
    Q_OBJECT
public:
    TitledSection(const QString& title, QWidget* content, QWidget* trailing = nullptr,
                  QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return m_title; }
    QWidget* content() const { return m_content; }

private:
    TextLabel* m_title;
    QWidget* m_content;
};

// "诊断日志" with a "复制" tool button and the log, at most 150 px high. Nothing to copy while
// the log is empty: the button is disabled then.
class LogSection : public TitledSection {
    Q_OBJECT
public:
    static constexpr int kMaxLogHeight = 150;

    explicit LogSection(std::function<void(QWidget*)> copy, QWidget* parent = nullptr);

    void setLogText(const QString& text);
    ToolButton* copyButton() const { return m_copy; }
    LogView* logView() const { return m_log; }

private:
    ToolButton* m_copy;
    LogView* m_log;
    std::function<void()> m_copyAction;
};

// "高级选项", collapsed at first: copy the log (while it holds anything) and revoke (only
// while not busy).
class AdvancedOptions : public QWidget {
    Q_OBJECT
public:
    AdvancedOptions(std::function<void(QWidget*)> copy, std::function<void()> revoke,
                    QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setLogEmpty(bool empty);
    ExpandableSection* section() const { return m_section; }
    HezhangButton* copyButton() const { return m_copy; }
    HezhangButton* revokeButton() const { return m_revoke; }

private:
    ExpandableSection* m_section;
    HezhangButton* m_copy;
    HezhangButton* m_revoke;
    std::function<void()> m_copyAction;
    std::function<void()> m_revokeAction;
};

// "设备": the display name, the model code when the name does not hold it (muted), and the
// masked serial in muted monospace, two spaces apart.
class DeviceInfoRow : public ListRow {
    Q_OBJECT
public:
    explicit DeviceInfoRow(QWidget* parent = nullptr);
    void setDevice(const std::optional<AdbDevice>& device);
    InlineText* text() const { return m_text; }

private:
    InlineText* m_text;
};

// A row with a label and one line of plain text (ellipsis when too long), optionally in a role.
class InfoRow : public ListRow {
    Q_OBJECT
public:
    explicit InfoRow(const QString& label, QWidget* parent = nullptr);
    TextLabel* text() const { return m_text; }

private:
    TextLabel* m_text;
};

// A picker row: phone icon, name, model code and masked serial on one line as in the device
// row, a chevron that darkens on hover. Activating it selects the device (never disabled; the
// controller ignores it while busy).
class DevicePickerRow : public ClickableRow {
    Q_OBJECT
public:
    DevicePickerRow(const AdbDevice& device, std::function<void(const AdbDevice&)> select,
                    QWidget* parent = nullptr);

    InlineText* text() const { return m_text; }
    GlyphIcon* chevron() const { return m_chevron; }

private:
    InlineText* m_text;
    GlyphIcon* m_chevron;
};

// The spans of a device line: the name, the model code when there is one to show (muted), the
// masked serial (muted monospace).
QList<InlineText::Span> deviceLineSpans(const QString& name, const QString& modelCode,
                                        const QString& maskedSerial);
void setDeviceLine(InlineText* text, const std::optional<AdbDevice>& device);

// A row of a DeviceCard below the device: a label, a text in a role and an optional badge at
// its end. The text is fixed, or `read` sets it (and its role, if it must) on every refresh.
struct DeviceCardRow {
    struct Badge {
        QString label;
        HezhangTone tone;
        Glyph glyph = Glyph::none;
    };

    QString label{};
    QString text{};
    std::function<void(TextLabel*, const ScreenModel&)> read{};
    TextRole role = text::base();
    bool wrap = false;
    int maxLines = 0; // with `wrap`; 0 means no limit
    std::optional<Badge> badge{};
};

// The card of the phone a panel is about: "设备" with the inspected phone first, then the
// panel's own rows.
class DeviceCard : public ListCard {
    Q_OBJECT
public:
    explicit DeviceCard(const QList<DeviceCardRow>& rows, QWidget* parent = nullptr);

    void refresh(const ScreenModel& model);
    DeviceInfoRow* deviceRow() const { return m_device; }
    // The rows in the order they were described, the device row not counted.
    QList<InfoRow*> rows() const { return m_rows; }

private:
    DeviceInfoRow* m_device;
    QList<InfoRow*> m_rows;
    QList<std::function<void(TextLabel*, const ScreenModel&)>> m_readers;
};

} // namespace hezhang

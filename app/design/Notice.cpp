/*
 * Draws toned message boxes and bullet lists, and words the boxes for screen readers. A notice
 * builds its row once from its tone, glyph and prominence; later its texts change in place, while
 * fill and outline are worked out from the current palette at each paint. The labels hold the
 * texts, so the spoken form and the checks for unchanged text read them back from there. A bullet
 * list instead replaces all its rows when its items differ.
 */
#include "design/Notice.h"

#include "design/Appearance.h"
#include "design/Badges.h"
#include "design/GlyphTile.h"
#include "design/Metrics.h"
#include "design/TextAccessibility.h"
#include "design/TextLabel.h"
#include "design/WidgetUtil.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

namespace {

constexpr int kGlyph = 16;
constexpr int kProminentTile = 36;
constexpr int kProminentGlyph = 19;
constexpr qreal kProminentTitleSize = 15;
constexpr qreal kOutlineOpacity = 0.35;
constexpr qreal kTileOpacityLight = 0.14;
constexpr qreal kTileOpacityDark = 0.22;
constexpr int kBulletDot = 5;

QColor withAlpha(QColor color, qreal opacity) {
    // Scales the alpha the colour already has: 0.5 at an opacity of 0.35 becomes 0.175. The colour
    // is a copy, so the palette's own entry stays as it was.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Warnings and errors are alerts, the rest plain text; the tone word says which.
QAccessible::Role readAs(const Notice& notice) {
    const bool alert = notice.tone() == HezhangTone::amber || notice.tone() == HezhangTone::red;
    return alert ? QAccessible::AlertMessage : QAccessible::StaticText;
}

} // namespace

QString spokenNotice(const Notice& notice) {
    QString word;
    switch (notice.tone()) {
    case HezhangTone::red:
        word = QStringLiteral("错误");
        break;
    case HezhangTone::amber:
        word = QStringLiteral("注意");
        break;
    default:
        word = QStringLiteral("提示");
        break;
    }
    QStringList parts;
    // The title label is null when the notice was built without a title. An amber notice with
    // title A and message B reads "注意：A B"; without the title it reads "注意：B".
    for (const TextLabel* label : {notice.titleLabel(), notice.messageLabel()}) {
        if (label != nullptr && !label->text().isEmpty()) {
            parts.append(label->text());
        }
    }
    return word + QStringLiteral("：") + parts.join(QLatin1Char(' '));
}

Notice::Look Notice::lookFor(const Palette& palette, HezhangTone tone, bool prominent) {
    // The tone helpers give pointers to Palette members, so the same tone picks its colour from
    // whichever palette is passed in.
    const QColor foreground = palette.*toneForeground(tone);
    const bool neutral = tone == HezhangTone::neutral;
    Look look;
    look.glyph = foreground;
    if (!prominent) {
        look.fill = neutral ? palette.sidebar : palette.*toneTint(tone);
        // Of the normal notices only the neutral one gets an outline; for the others the optional
        // stays empty, and paintEvent() then draws the fill without a pen.
        if (neutral) {
            look.outline = palette.border;
        }
        look.title = neutral ? palette.text : foreground;
        look.message = foreground;
        return look;
    }
    look.fill = palette.*toneTint(tone);
    look.outline = withAlpha(foreground, kOutlineOpacity);
    look.tile = withAlpha(foreground, palette.brightness == Brightness::dark ? kTileOpacityDark
                                                                             : kTileOpacityLight);
    look.title = foreground;
    look.message = palette.text;
    return look;
}

Notice::Notice(const QString& title, const QString& message, HezhangTone tone, Glyph glyph,
               bool prominent, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_prominent(prominent) {
    // One element: its labels are not read twice.
    installTextAccessible<Notice, spokenNotice, readAs>();
    heightForWidthPolicy(this);
    followAppearance(this);

    auto* row = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    column->setSpacing(prominent ? 3 : 1);
    // A member pointer rather than a colour, so the labels and glyphs are told which palette entry
    // to use, not a fixed value.
    const PaletteColor foreground = toneForeground(tone);

    if (!prominent) {
        row->setContentsMargins(14, 11, 14, 11);
        row->setSpacing(10);
        // The glyph sits level with the first line of text.
        const int firstLine = qCeil(text::base().lineHeightPx());
        auto* icon = new GlyphIcon(glyph, kGlyph, foreground);
        icon->setFixedSize(kGlyph, firstLine);
        row->addWidget(icon, 0, Qt::AlignTop);
        // Without a title m_title stays null: no empty line takes up space, setTitle() does
        // nothing and spokenNotice() skips it.
        if (!title.isEmpty()) {
            // The same choice as look.title in lookFor(); the two have to change together.
            const PaletteColor titleColor =
                tone == HezhangTone::neutral ? &Palette::text : foreground;
            m_title = new TextLabel(title, text::base().withWeight(600).withColor(titleColor));
            m_title->setWrap(true);
            column->addWidget(m_title);
        }
        m_message = new TextLabel(message, text::base().withColor(foreground));
    } else {
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(14);
        auto* tile = new GlyphTile(kProminentTile, kProminentGlyph, kTileRadius - 1);
        tile->setFill(foreground, kTileOpacityLight, kTileOpacityDark);
        tile->setGlyph(glyph, foreground);
        row->addWidget(tile, 0, Qt::AlignTop);
        if (!title.isEmpty()) {
            m_title = new TextLabel(
                title,
                text::base().withSize(kProminentTitleSize).withWeight(600).withColor(foreground));
            m_title->setWrap(true);
            column->addWidget(m_title);
        }
        m_message = new TextLabel(message, text::base());
    }
    m_message->setWrap(true);
    column->addWidget(m_message);
    // The stretch gives the text column the spare width, which also pushes a widget added by
    // setTrailing() to the row's end.
    row->addLayout(column, 1);
}

void Notice::setMessage(const QString& message) {
    // An unchanged text returns early, so assistive tools are not notified of a change that did
    // not happen.
    if (message == m_message->text()) {
        return;
    }
    m_message->setText(message);
    // Sent for the notice, not the label, because the notice is read as one element whose name
    // contains the message. The label is updated first, so a reader that asks for the name on this
    // event gets the new text.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void Notice::setTitle(const QString& title) {
    if (m_title == nullptr || title == m_title->text()) {
        return;
    }
    m_title->setText(title);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void Notice::setTrailing(QWidget* trailing) {
    if (auto* row = qobject_cast<QHBoxLayout*>(layout())) {
        // As tall as the first line, so its text sits on that line like the glyph does.
        trailing->setFixedHeight(qCeil(text::base().lineHeightPx()));
        // The layout makes the notice the widget's parent. Each call appends another widget, and
        // none is replaced.
        row->addWidget(trailing, 0, Qt::AlignTop);
    }
}

void Notice::paintEvent(QPaintEvent*) {
    const Look look = lookFor(currentPalette(), m_tone, m_prominent);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(look.fill);
    if (look.outline.has_value()) {
        painter.setPen(QPen(*look.outline, kBorderWidth));
        // Inset by half a pixel so the outline stays inside the widget, with the radius reduced to
        // match; without an outline the fill covers the whole rect.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNoticeRadius - 0.5,
                                kNoticeRadius - 0.5);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(rect()), kNoticeRadius, kNoticeRadius);
    }
}

BulletList::BulletList(const QStringList& items, QWidget* parent)
    : QWidget(parent), m_items(items) {
    heightForWidthPolicy(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Comes last because rebuild() adds its rows to layout(), which must exist by then.
    rebuild();
}

void BulletList::setItems(const QStringList& items) {
    if (items == m_items) {
        return;
    }
    m_items = items;
    rebuild();
}

void BulletList::rebuild() {
    for (QWidget* row : std::as_const(m_rows)) {
        discardLater(row);
    }
    // The old rows are already handed over for disposal; forgetting them here keeps the next
    // rebuild from discarding them twice.
    m_rows.clear();
    const TextRole role = text::secondary();
    for (const QString& item : std::as_const(m_items)) {
        // Created without a parent; adding it to the list's layout below makes the list its
        // parent.
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* dot = new Dot(&Palette::textMuted, kBulletDot);
        // Level with the middle of the first line.
        dot->setFixedSize(kBulletDot, qCeil(role.lineHeightPx()));
        row->addWidget(dot, 0, Qt::AlignTop);
        auto* label = new TextLabel(item, role);
        label->setWrap(true);
        row->addWidget(label, 1);
        layout()->addWidget(rowWidget);
        m_rows.append(rowWidget);
    }
}

} // namespace hezhang

/*
 * Shows one command in a read-only, frameless line edit on a painted rounded box, with a button
 * that copies it. The box comes from paintEvent and the field's colours from applyColors, which
 * runs once at construction and again on each appearance change.
 */
#include "design/CommandLine.h"

#include "design/Appearance.h"
#include "design/Metrics.h"
#include "design/Overlay.h"
#include "design/ToolButton.h"
#include "design/Typography.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kPaddingLeft = 12;
constexpr int kPaddingRight = 4;
constexpr int kHeight = 36;
} // namespace

CommandLine::CommandLine(const QString& command, QWidget* parent)
    : QWidget(parent), m_command(command), m_field(new QLineEdit(command)),
      m_copy(new ToolButton(Glyph::copy, QStringLiteral("复制命令"), QStringLiteral("复制"))) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read-only text that can still be selected and copied with the keyboard.
    m_field->setReadOnly(true);
    m_field->setFrame(false);
    m_field->setFont(text::monospace().font());
    m_field->setAccessibleName(command);
    // Keeps the start of a command wider than the field in view, not its end.
    m_field->setCursorPosition(0);
    // Copies the stored command, whatever part of the field is selected.
    m_copy->setOnPressed([this] {
        QGuiApplication::clipboard()->setText(m_command, QClipboard::Clipboard);
        CopiedToast::showIn(this, copiedText());
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPaddingLeft, 0, kPaddingRight, 0);
    row->setSpacing(8);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    applyColors();
    // The signal reports later changes only, hence the direct call just before it.
    connect(&Appearance::instance(), &Appearance::changed, this, &CommandLine::applyColors);
}

QSize CommandLine::sizeHint() const {
    // The vertical policy is Fixed, so this height is the one layouts use.
    return QSize(QWidget::sizeHint().width(), kHeight);
}

void CommandLine::applyColors() {
    const Palette& colors = currentPalette();
    QPalette own = m_field->palette();
    // The field covers part of the box, so its own background must let the painted one show
    // through.
    own.setColor(QPalette::Base, Qt::transparent);
    own.setColor(QPalette::Text, colors.text);
    own.setColor(QPalette::Highlight, colors.accent);
    own.setColor(QPalette::HighlightedText, Qt::white);
    m_field->setPalette(own);
    update();
}

void CommandLine::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, kBorderWidth));
    painter.setBrush(palette.sidebar);
    // A stroke is centred on its path; the half-pixel inset keeps a one-pixel border inside the
    // widget and on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, kControlRadius, kControlRadius);
}

} // namespace hezhang

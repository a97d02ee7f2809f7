/*
 * Builds the two bars that close off a sheet or dialog at its top and bottom. Each constructor
 * arranges its child widgets in one row and keeps a pixel free in the margins, where paintEvent
 * draws the hairline. Colours are read from currentPalette() at every paint, so neither bar stores
 * one.
 */
#include "design/Sheet.h"

#include "design/Appearance.h"
#include "design/ListCard.h"
#include "design/ModalHost.h"
#include "design/Palette.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "design/WidgetUtil.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hezhang {

SheetHeader::SheetHeader(const QString& title, const QString& subtitle,
                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_title(new TextLabel(title, text::base().withSize(14).withWeight(600))),
      m_subtitle(new TextLabel(subtitle, text::smallSecondary())),
      m_close(new ToolButton(Glyph::close, QStringLiteral("关闭"))) {
    heightForWidthPolicy(this);
    followAppearance(this);
    m_title->setWrap(true);
    m_subtitle->setWrap(true);
    m_close->setOnPressed(std::move(onClose));

    auto* row = new QHBoxLayout(this);
    // The bottom margin of 15 is 14 of space plus the pixel of the line, which matches the 14 at
    // the top.
    row->setContentsMargins(20, 14, 14, 15); // the bottom line takes the last pixel
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);
}

void SheetHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillHairline(painter, QRectF(0, height() - 1, width(), 1), currentPalette().border);
}

SheetFooter::SheetFooter(QWidget* leading, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followAppearance(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 13, 20, 12); // the top line takes the first pixel
    row->setSpacing(8);
    if (leading != nullptr) {
        // With or without a leading widget one item carries the stretch, so the actions end up at
        // the right edge in both cases.
        row->addWidget(leading, 1);
    } else {
        row->addStretch(1);
    }
    // Actions keep the order of the list, and adding them to the layout makes the footer their
    // parent.
    for (QWidget* action : actions) {
        row->addWidget(action);
    }
}

void SheetFooter::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    // At the bottom of a dialog the fill follows the frame's rounded corners.
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill comes first, since it would cover the hairline.
    painter.fillPath(ModalFrame::clippedFill(this, QRectF(rect())), palette.sidebar);
    fillHairline(painter, QRectF(0, 0, width(), 1), palette.border);
}

} // namespace hezhang

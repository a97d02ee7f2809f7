/*
 * Stacks headings, tables, lines and full-width widgets in one vertical column over a background
 * filled from the current palette. The add methods append to that column, so call order is the
 * order on screen. Steps handed to afterLayout are only stored; runAfterLayout runs them in the
 * order they were added, and has to be called once the widgets have their final geometry.
 */
#include "Board.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hezhang::gallery {

namespace {
constexpr int kCaptionWidth = 110;
}

Board::Board(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(24, 20, 24, 24);
    m_column->setSpacing(12);
    followAppearance(this);
}

void Board::addHeading(const QString& text) {
    auto* label = new TextLabel(text, hezhang::text::sectionLabel());
    // The extra gap sets a heading apart from what precedes it, so a heading that opens the board
    // gets none.
    if (m_column->count() > 0) {
        m_column->addSpacing(8);
    }
    m_column->addWidget(label);
}

void Board::addTable(const QStringList& columns,
                     const QList<QPair<QString, QList<QWidget*>>>& rows) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    for (int c = 0; c < columns.size(); ++c) {
        // Row 0 holds the header and column 0 the captions, so cell (r, c) goes to (r + 1, c + 1).
        grid->addWidget(new TextLabel(columns[c], hezhang::text::caption()), 0, c + 1);
    }
    for (int r = 0; r < rows.size(); ++r) {
        auto* caption = new TextLabel(rows[r].first, hezhang::text::caption());
        caption->setFixedWidth(kCaptionWidth);
        grid->addWidget(caption, r + 1, 0);
        const QList<QWidget*>& cells = rows[r].second;
        for (int c = 0; c < cells.size(); ++c) {
            // A null entry leaves its place empty without shifting later cells.
            if (cells[c] != nullptr) {
                grid->addWidget(cells[c], r + 1, c + 1, Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
    }
    // The empty column after the last header takes the spare width: with five headers that is
    // column 6.
    grid->setColumnStretch(int(columns.size()) + 1, 1);
    m_column->addLayout(grid);
}

void Board::addLine(const QString& caption, const QList<QWidget*>& widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    if (!caption.isEmpty()) {
        auto* label = new TextLabel(caption, hezhang::text::caption());
        label->setFixedWidth(kCaptionWidth);
        row->addWidget(label);
    }
    for (QWidget* widget : widgets) {
        row->addWidget(widget, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    m_column->addLayout(row);
}

void Board::addFull(QWidget* widget) {
    m_column->addWidget(widget);
}

void Board::setFlush() {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void Board::afterLayout(std::function<void()> step) {
    m_afterLayout.append(std::move(step));
}

void Board::runAfterLayout() {
    for (const auto& step : m_afterLayout) {
        step();
    }
}

void Board::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), currentPalette().background);
}

} // namespace hezhang::gallery

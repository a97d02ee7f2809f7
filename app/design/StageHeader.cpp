/*
 * Builds the head of a stage and the list of its steps. The header sends both its first content
 * and later updates through setContent(), which changes the existing children instead of making
 * new ones. The step list is filled once, in its constructor: each step becomes a row in the card,
 * and its status picks the icon, the label's colour and the word from stateText().
 */
#include "design/StageHeader.h"

#include "design/GlyphTile.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Metrics.h"
#include "design/StatusIcon.h"
#include "design/TextLabel.h"
#include "design/WidgetUtil.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hezhang {

namespace {
constexpr int kStageTile = 44;
constexpr int kStageGlyph = 22;
} // namespace

StageHeader::StageHeader(Glyph glyph, HezhangTone tone, bool busy, const QString& title,
                         const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_tile(new GlyphTile(kStageTile, kStageGlyph, metrics::kTileRadius)),
      m_title(new TextLabel(title, text::title())),
      m_subtitle(new TextLabel(subtitle, text::secondary())) {
    heightForWidthPolicy(this);
    // The tile gets its fill, glyph and busy state only through this call.
    setContent(glyph, tone, busy, title, subtitle);
    m_title->setWrap(true);
    m_title->setHeading(true);
    m_subtitle->setWrap(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Aligned to the top, the tile stays beside the title when the texts wrap onto more lines.
    row->addWidget(m_tile, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // Takes up spare height, so the title and subtitle stay together at the top.
    column->addStretch(1);
    row->addLayout(column, 1);
}

void StageHeader::setContent(Glyph glyph, HezhangTone tone, bool busy, const QString& title,
                             const QString& subtitle) {
    m_tile->setFill(toneTint(tone));
    m_tile->setGlyph(glyph, toneForeground(tone));
    m_tile->setBusy(busy);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString ProgressSteps::stateText(HezhangStatus status) {
    // Every status is listed and there is no default, so a compiler can warn when a new one is
    // added.
    switch (status) {
    case HezhangStatus::done:
        return QStringLiteral("已完成");
    case HezhangStatus::running:
        return QStringLiteral("进行中");
    case HezhangStatus::current:
    case HezhangStatus::pending:
    case HezhangStatus::error:
        break;
    }
    return QStringLiteral("等待中");
}

ProgressSteps::ProgressSteps(const QList<ProgressStep>& steps, QWidget* parent)
    : QWidget(parent), m_card(new ListCard) {
    heightForWidthPolicy(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_card);
    for (const ProgressStep& step : steps) {
        auto* row = new ListRow;
        row->setLeading(new StatusIcon(step.status));
        TextLabel* label = row->setContentText(step.label);
        // Only pending is muted: current and error show the same state word, but their labels keep
        // the row's own role.
        if (step.status == HezhangStatus::pending) {
            label->setRole(text::base().withColor(&Palette::textMuted));
        }
        row->setTrailing(new TextLabel(stateText(step.status), text::caption()));
        m_card->addChild(row);
    }
}

} // namespace hezhang

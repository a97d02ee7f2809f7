#pragma once

#include "design/Glyph.h"
#include "design/Palette.h"

#include <QWidget>

namespace hezhang {

class GlyphTile;
class TextLabel;

// The head of every stage panel: a tinted tile with the glyph (or a spinner while busy), then
// the title and the subtitle.
class StageHeader : public QWidget {
    Q_OBJECT
public:
    StageHeader(Glyph glyph, HezhangTone tone, bool busy, const QString& title,
                const QString& subtitle, QWidget* parent = nullptr);

    // Updates in place, so a refresh keeps the widget (and whatever sits around it).
    void setContent(Glyph glyph, HezhangTone tone, bool busy, const QString& title,
                    const QString& subtitle);

    GlyphTile* tile() const { return m_tile; }
    TextLabel* titleLabel() const { return m_title; }
    TextLabel* subtitleLabel() const { return m_subtitle; }

private:
    GlyphTile* m_tile;
    TextLabel* m_title;
    TextLabel* m_subtitle;
};

struct ProgressStep {
    QString label;
    HezhangStatus status;
};

class ListCard;

// A card with one row per step: status icon, label (muted while pending) and a state word.
class ProgressSteps : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSteps(const QList<ProgressStep>& steps, QWidget* parent = nullptr);

    // "已完成" for done, "进行中" for running, "等待中" for every other status.
    static QString stateText(HezhangStatus status);
    ListCard* card() const { return m_card; }

private:
    ListCard* m_card;
};

} // namespace hezhang

#pragma once

#include "design/Glyph.h"
#include "design/Palette.h"

#include <QWidget>

namespace hezhang {

// A pill in a tone's tint with an optional glyph and the label in the tone's colour.
class ToneBadge : public QWidget {
    Q_OBJECT
public:
    ToneBadge(const QString& label, HezhangTone tone, Glyph glyph = Glyph::none,
              QWidget* parent = nullptr);

    QString label() const { return m_label; }
    HezhangTone tone() const { return m_tone; }
    Glyph glyph() const { return m_glyph; }
    void setLabel(const QString& label);
    void setTone(HezhangTone tone);
    void setGlyph(Glyph glyph);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    HezhangTone m_tone;
    Glyph m_glyph;
};

// A small circle holding a number, for numbered steps.
class NumberBadge : public QWidget {
    Q_OBJECT
public:
    explicit NumberBadge(int number, QWidget* parent = nullptr);

    int number() const { return m_number; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
};

// A filled circle of a palette colour.
class Dot : public QWidget {
    Q_OBJECT
public:
    Dot(PaletteColor color, qreal diameter, QWidget* parent = nullptr);

    void setColor(PaletteColor color);
    void setOpacity(qreal opacity);
    qreal diameter() const { return m_diameter; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteColor m_color;
    qreal m_diameter;
    qreal m_opacity = 1.0;
};

} // namespace hezhang

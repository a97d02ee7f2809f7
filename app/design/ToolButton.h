#pragma once

#include "design/Glyph.h"
#include "design/InteractiveSurface.h"

namespace hezhang {

// A small square glyph button, widened when it carries a text label after the glyph. A glyph
// alone names itself in the design's tooltip (its accessibility label).
class ToolButton : public InteractiveSurface {
    Q_OBJECT
public:
    ToolButton(Glyph glyph, const QString& accessibilityLabel, const QString& textLabel = {},
               QWidget* parent = nullptr);

    void setOnPressed(Action onPressed) { setOnTap(std::move(onPressed)); }
    QString textLabel() const { return m_textLabel; }
    void setTextLabel(const QString& textLabel);
    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);

    QSize sizeHint() const override;

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override;

private:
    void syncToolTip();

    Glyph m_glyph;
    QString m_textLabel;
};

// The accent text link with a small right arrow, underlined while hovered or focused.
class LinkButton : public InteractiveSurface {
    Q_OBJECT
public:
    explicit LinkButton(const QString& label, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override;

private:
    QString m_label;
};

} // namespace hezhang

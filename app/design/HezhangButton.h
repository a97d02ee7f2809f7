#pragma once

#include "design/Glyph.h"
#include "design/InteractiveSurface.h"
#include "design/Palette.h"

class QVariantAnimation;

namespace hezhang {

// The push button: primary (accent fill) or secondary (surface fill with a border), with an
// optional glyph before the label and an optional shortcut hint after it.
class HezhangButton : public InteractiveSurface {
    Q_OBJECT
public:
    explicit HezhangButton(const QString& label,
                           HezhangButtonVariant variant = HezhangButtonVariant::primary,
                           QWidget* parent = nullptr);

    void setOnPressed(Action onPressed) { setOnTap(std::move(onPressed)); }
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setVariant(HezhangButtonVariant variant);
    HezhangButtonVariant variant() const { return m_variant; }
    void setIcon(Glyph glyph);
    void setShortcutHint(const QString& hint);
    QString shortcutHint() const { return m_hint; }

    // The opacity drawn now: 0.45 disabled, 0.82 pressed, 1 otherwise (animated).
    qreal currentOpacity() const { return m_opacity; }

    struct Colors {
        QColor fill;
        QColor border; // transparent when none
        qreal borderWidth;
        QColor content;
    };
    // Colours follow only from variant, hover and focus; press and enabled change opacity.
    static Colors colorsFor(const Palette& palette, HezhangButtonVariant variant, bool hovered,
                            bool focused);
    static qreal opacityFor(const InteractionState& state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override;
    void onInteractionChanged(const InteractionState& state) override;

private:
    int contentWidth(qreal labelWidth) const;

    QString m_label;
    HezhangButtonVariant m_variant;
    Glyph m_icon = Glyph::none;
    QString m_hint;
    qreal m_opacity = 1.0;
    QVariantAnimation* m_opacityAnimation;
};

} // namespace hezhang

#pragma once

#include <QWidget>

class QPainter;

#include <functional>

namespace hezhang {

struct InteractionState {
    bool enabled = false; // an onTap is present
    bool hovered = false;
    bool pressed = false;
    bool focused = false; // the keyboard focus highlight is shown

    friend bool operator==(const InteractionState&, const InteractionState&) = default;
};

// The clickable base of every control: hover, press and keyboard-only focus highlight,
// pointing-hand cursor, Enter and Space activation, exposed to accessibility as a button.
// Without an onTap it is disabled.
class InteractiveSurface : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit InteractiveSurface(QWidget* parent = nullptr);
    ~InteractiveSurface() override;

    void setOnTap(Action onTap);
    bool hasTap() const { return static_cast<bool>(m_onTap); }

    void setAccessibilityLabel(const QString& label);
    QString accessibilityLabel() const { return m_accessibilityLabel; }

    InteractionState interactionState() const;

    // Runs onTap when enabled; the keyboard, the mouse and accessibility all end here.
    void activate();

Q_SIGNALS:
    void interactionChanged(const hezhang::InteractionState& state);

protected:
    // Subclasses draw their look from the state; the default draws nothing.
    virtual void paintSurface(QPainter& painter, const InteractionState& state);
    // Called after every state change, before the repaint.
    virtual void onInteractionChanged(const InteractionState& state);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setFlags(bool hovered, bool pressed, bool focusHighlight);
    void syncEnabled();

    Action m_onTap;
    QString m_accessibilityLabel;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_focusHighlight = false;
    bool m_hasFocus = false;
    bool m_lastInputTouch = false;
    InteractionState m_reported;
};

// The flat control's rounded hover or press fill, and the accent focus ring drawn just inside
// it; shared so that every flat control reacts alike.
void paintControlFill(QPainter& painter, const QRectF& rect, const QColor& fill);
void paintFocusRing(QPainter& painter, const QRectF& rect, const QColor& accent);

} // namespace hezhang

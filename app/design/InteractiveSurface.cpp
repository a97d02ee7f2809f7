/*
 * Turns mouse, touch, keyboard, focus and accessibility input into one InteractionState and one
 * tap action. The event handlers pass raw flags to setFlags, which derives the state through
 * interactionState and, only when it differs from the last reported one, runs
 * onInteractionChanged, emits the signal and schedules a repaint. paintEvent then hands the
 * current state to paintSurface. Mouse release, Enter, Space and the accessible press action all
 * go through activate. m_lastInputTouch and m_hasFocus feed the state too, so handlers update them
 * before calling setFlags.
 */
#include "design/InteractiveSurface.h"

#include "design/Appearance.h"
#include "design/Metrics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace hezhang {

namespace {

class SurfaceAccessible : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(InteractiveSurface* surface)
        : QAccessibleWidget(surface, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return surface()->accessibilityLabel();
        }
        return QAccessibleWidget::text(t);
    }
    // Disabled follows the presence of an action, the same condition under which actionNames
    // offers the press action.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !surface()->hasTap();
        return s;
    }
    QStringList actionNames() const override {
        return surface()->hasTap() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            surface()->activate();
        }
    }

private:
    // The cast holds because the constructor accepts nothing but an InteractiveSurface.
    InteractiveSurface* surface() const { return static_cast<InteractiveSurface*>(widget()); }
};

QAccessibleInterface* surfaceAccessibleFactory(const QString&, QObject* object) {
    if (auto* surface = qobject_cast<InteractiveSurface*>(object)) {
        return new SurfaceAccessible(surface);
    }
    // Null tells Qt that this factory does not handle the object, so others can be asked.
    return nullptr;
}

// Mouse and enter events that Qt synthesises from a touch still carry the touch screen as their
// device, which is how a tap is told from a click.
bool isTouch(const QPointerEvent* event) {
    return event->device() != nullptr &&
           event->device()->type() == QInputDevice::DeviceType::TouchScreen;
}

} // namespace

InteractiveSurface::InteractiveSurface(QWidget* parent) : QWidget(parent) {
    // A function-local static runs its initialiser once per process, so the factory is installed
    // with the first surface and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(surfaceAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // A click must not focus the control: only keyboard traversal does.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    syncEnabled();
    followAppearance(this);
}

InteractiveSurface::~InteractiveSurface() = default;

// Replacing one action with another leaves hover and press as they are; an empty function disables
// the control.
void InteractiveSurface::setOnTap(Action onTap) {
    const bool had = hasTap();
    m_onTap = std::move(onTap);
    // Screens hand their controls a fresh action on every refresh: only a control that turns
    // enabled or disabled changes its cursor and tells assistive technology.
    if (hasTap() != had) {
        syncEnabled();
    }
}

void InteractiveSurface::syncEnabled() {
    const bool enabled = hasTap();
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Losing the action in mid-press drops the press, so that an action set later does not find
    // the control still pressed.
    if (!enabled) {
        m_pressed = false;
    }
    // The flags are unchanged here, but hasTap feeds the state, so it has to be derived and
    // reported again. During construction the result equals the default m_reported, so nothing is
    // emitted.
    setFlags(m_hovered, m_pressed, m_focusHighlight);
    // In a state change event the set bit names what changed, not its new value; the reader asks
    // state() for that.
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void InteractiveSurface::setAccessibilityLabel(const QString& label) {
    if (label == m_accessibilityLabel) {
        return;
    }
    // Stored before setAccessibleName, which announces the new name: a reader that asks back at
    // once is answered from this member.
    m_accessibilityLabel = label;
    setAccessibleName(label);
}

InteractionState InteractiveSurface::interactionState() const {
    InteractionState state;
    state.enabled = hasTap() && isEnabled();
    // Hover and focus are shown only for mouse and keyboard use, never after touch.
    state.hovered = state.enabled && m_hovered && !m_lastInputTouch;
    state.pressed = state.enabled && m_pressed;
    state.focused = state.enabled && m_hasFocus && m_focusHighlight && !m_lastInputTouch;
    return state;
}

// Checks the state itself because the accessible press action calls it directly, without an event
// handler's test in front.
void InteractiveSurface::activate() {
    if (!hasTap() || !isEnabled()) {
        return;
    }
    // The action may delete this surface (a sheet that closes itself).
    Action action = m_onTap;
    // Running a local copy also lets the action call setOnTap on this surface without destroying
    // the function being executed.
    action();
}

// Stores the raw flags even when nothing is reported. While touch was the last input, for example,
// m_hovered can turn true with the derived hovered still false, so no signal or repaint follows.
void InteractiveSurface::setFlags(bool hovered, bool pressed, bool focusHighlight) {
    m_hovered = hovered;
    m_pressed = pressed;
    m_focusHighlight = focusHighlight;
    const InteractionState state = interactionState();
    if (state == m_reported) {
        return;
    }
    m_reported = state;
    onInteractionChanged(state);
    Q_EMIT interactionChanged(state);
    update();
}

void InteractiveSurface::paintSurface(QPainter&, const InteractionState&) {}

void InteractiveSurface::onInteractionChanged(const InteractionState&) {}

void InteractiveSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter, interactionState());
}

void InteractiveSurface::enterEvent(QEnterEvent* event) {
    m_lastInputTouch = isTouch(event);
    setFlags(true, m_pressed, m_focusHighlight);
    QWidget::enterEvent(event);
}

void InteractiveSurface::leaveEvent(QEvent* event) {
    setFlags(false, m_pressed, m_focusHighlight);
    QWidget::leaveEvent(event);
}

void InteractiveSurface::mousePressEvent(QMouseEvent* event) {
    m_lastInputTouch = isTouch(event);
    if (event->button() != Qt::LeftButton || !interactionState().enabled) {
        event->ignore();
        return;
    }
    // A pointer press ends the keyboard highlight, as in every desktop toolkit.
    setFlags(m_hovered, true, false);
    event->accept();
}

// The pressed widget keeps receiving moves while the button is down, even outside its bounds, so
// hover is worked out from the position here.
void InteractiveSurface::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // Dragging out of the control shows it released; dragging back in, pressed again.
        const bool inside = rect().contains(event->position().toPoint());
        setFlags(inside, inside && hasTap(), m_focusHighlight);
    }
    QWidget::mouseMoveEvent(event);
}

void InteractiveSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Read before setFlags clears it. The press ends first, so the action already finds the
    // control released.
    const bool wasPressed = m_pressed;
    setFlags(m_hovered, false, m_focusHighlight);
    if (wasPressed && rect().contains(event->position().toPoint())) {
        // The action may delete this surface; the guarded pointer then turns null and the handler
        // returns at once.
        QPointer<InteractiveSurface> self(this);
        activate();
        if (self.isNull()) {
            return;
        }
    }
    event->accept();
}

void InteractiveSurface::keyPressEvent(QKeyEvent* event) {
    m_lastInputTouch = false;
    // Enter on the numeric keypad carries KeypadModifier, which would otherwise fail the
    // no-modifier test below.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool activation = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (activation && modifiers == Qt::NoModifier && interactionState().enabled) {
        setFlags(m_hovered, m_pressed, true);
        // A held key runs the action once; its repeats are accepted but do nothing more. After
        // activate only the event is touched, since the surface may be gone.
        if (!event->isAutoRepeat()) {
            activate();
        }
        event->accept();
        return;
    }
    if (m_hasFocus) {
        // Any key shows where the focus is.
        setFlags(m_hovered, m_pressed, true);
    }
    QWidget::keyPressEvent(event);
}

void InteractiveSurface::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
    // A window coming back keeps the highlight it had.
    const bool restored = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    m_hasFocus = true;
    // Tab sets the highlight. Switching windows then calls focusOutEvent, which keeps the flag
    // while m_hasFocus hides it, and the return shows it again. A click reason gives false.
    setFlags(m_hovered, m_pressed, keyboard || (restored && m_focusHighlight));
    QWidget::focusInEvent(event);
}

void InteractiveSurface::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    const bool keep = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    m_hasFocus = false;
    setFlags(m_hovered, false, keep && m_focusHighlight);
    QWidget::focusOutEvent(event);
}

// A hidden widget may get no leave or release event, so hover and press are cleared here and do
// not reappear when it is shown.
void InteractiveSurface::hideEvent(QHideEvent* event) {
    setFlags(false, false, m_focusHighlight);
    QWidget::hideEvent(event);
}

// Covers setEnabled calls from outside and from a parent as well as syncEnabled. The press is
// dropped so that it does not return on re-enabling.
void InteractiveSurface::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setFlags(m_hovered, isEnabled() && m_pressed, m_focusHighlight);
    }
    QWidget::changeEvent(event);
}

void paintControlFill(QPainter& painter, const QRectF& rect, const QColor& fill) {
    using namespace metrics;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, kControlRadius, kControlRadius);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, const QColor& accent) {
    using namespace metrics;
    // The stroke is centred on its path, so moving the path in by half the width (1.5 / 2 = 0.75)
    // puts the outer edge on rect. The path radius 7 - 0.75 = 6.25 gives that outer edge the
    // fill's radius of 7.
    const qreal inset = kFocusRingWidth / 2;
    painter.setPen(QPen(accent, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kControlRadius - inset,
                            kControlRadius - inset);
}

} // namespace hezhang

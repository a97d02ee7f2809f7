#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace hezhang {

// The layer above everything in a window, dialogs included. It holds transient chips such as
// CopiedToast and ToolTipBubble and never takes pointer input, nor do they: it is a child of the
// closest ancestor with a native window (the window, or the embedded view), never a native window
// itself.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    // The layer of the window (or native view) that holds `widget`, created on first use. A
    // widget with the property "overlayRoot" set stands in for its window (the gallery's
    // pictured windows).
    static OverlayLayer* of(QWidget* widget);
    // Puts the existing layer of `widget`'s window back on top (after a dialog has opened).
    static void raiseIn(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayLayer(QWidget* window);
};

// The chip "诊断日志已复制" (or what else was copied) centred near the bottom of the window.
// Each one lives for its own two seconds; chips shown meanwhile lie on top of each other in the
// same place.
class CopiedToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLifetimeMs = 2000;

    static QString logCopiedText() { return QStringLiteral("诊断日志已复制"); }
    // Shows a new chip in the window of `anyWidget`.
    static CopiedToast* showIn(QWidget* anyWidget, const QString& text = logCopiedText());
    // The chips on screen in `window` now.
    static QList<CopiedToast*> visibleIn(const QWidget* window);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class OverlayLayer;
    CopiedToast(QWidget* layer, const QString& text);
    void place();

    QString m_text;
};

// The design's tooltip: a small chip in the toast's colours beside the widget it explains, in
// the window's overlay layer. Widgets opt in with useStyledToolTip(); their toolTip() then
// shows here instead of in the platform's own tooltip window. One bubble per window; it goes
// when the pointer leaves or presses, when the widget hides, and after ten seconds.
class ToolTipBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLifetimeMs = 10000;

    // Shows `anchor`'s toolTip() beside it; an empty tooltip hides the bubble instead.
    static ToolTipBubble* showFor(QWidget* anchor);
    // Hides the bubble of `anchor`'s window when it is showing `anchor`'s text.
    static void hideFor(const QWidget* anchor);
    // The bubble on screen in `window` now, or nullptr.
    static ToolTipBubble* visibleIn(const QWidget* window);

    QString text() const { return m_text; }
    QWidget* anchor() const { return m_anchor; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class OverlayLayer;
    explicit ToolTipBubble(QWidget* layer);
    // Right of the anchor, centred on it; below it, inside the layer, where the right is short.
    void place();

    QString m_text;
    QPointer<QWidget> m_anchor;
    QTimer m_lifetime;
};

// The widget's toolTip() shows in a ToolTipBubble rather than in the platform's tooltip.
void useStyledToolTip(QWidget* widget);

} // namespace hezhang

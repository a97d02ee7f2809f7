#pragma once

#include <QWidget>

namespace hezhang {

// The layer above everything in a window, dialogs included. It holds transient chips such as
// CopiedToast and never takes pointer input, nor do they: it is a child of the closest ancestor
// with a native window (the window, or the embedded view), never a native window itself.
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

// The chip "诊断日志已复制" centred near the bottom of the window. Each one lives for its own
// two seconds; chips shown meanwhile lie on top of each other in the same place.
class CopiedToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLifetimeMs = 2000;

    // Shows a new chip in the window of `anyWidget`.
    static CopiedToast* showIn(QWidget* anyWidget);
    // The chips on screen in `window` now.
    static QList<CopiedToast*> visibleIn(const QWidget* window);

    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class OverlayLayer;
    explicit CopiedToast(QWidget* layer);
    void place();
};

} // namespace hezhang

#pragma once

#include "design/Badges.h"

#include <QElapsedTimer>
#include <QPointer>

namespace hezhang {

class TextLabel;

// A 7 px dot whose opacity runs from 1 to 0.35 and back, 1400 ms each way, while it is shown
// and pulsing. Whether animations are allowed is read when the dot is shown; when they are not,
// the dot stays at full opacity. All pulsing dots share one coarse ticker, so an idle window
// wakes up four times a second for them instead of at the display's frame rate per dot: five
// or six steps each way still read as a pulse on 7 px, and each step costs a wake-up, a repaint
// and a transfer to the display server. The pulse rests while the dot's window is minimised or
// hidden.
class PulsingDot : public Dot {
    Q_OBJECT
public:
    static constexpr qreal kDiameter = 7;
    static constexpr int kHalfPeriodMs = 1400;
    static constexpr qreal kLowOpacity = 0.35;
    static constexpr int kTickMs = 250;

    // Opacity `elapsedMs` into the pulse: down to the low point and back, linearly.
    static qreal opacityAt(qint64 elapsedMs);

    explicit PulsingDot(PaletteColor color, QWidget* parent = nullptr);
    ~PulsingDot() override;

    // The colour right behind the dot. With one, the dot paints its own square in it and Qt
    // repaints nothing else for a step of the pulse (the dot is opaque); without one, each step
    // repaints the widgets under the dot too.
    void setBackdrop(PaletteColor backdrop);

    // A steady dot does not pulse; a pulsing one starts when shown.
    void setPulsing(bool pulsing);
    bool isPulsing() const { return m_pulsing; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PulseTicker;
    void watchWindow();
    void sync(bool readSetting);
    void start();
    void stop();
    void tick();

    QElapsedTimer m_clock;
    QPointer<QWidget> m_window; // whose minimised state is watched
    PaletteColor m_backdrop = nullptr;
    bool m_running = false;
    bool m_pulsing = true;
};

// The header's pill: a dot (steady or pulsing) and one line of text with an ellipsis, then an
// optional muted detail (a phone's model code) that keeps its width while the text gives way.
class ConnectionChip : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionChip(QWidget* parent = nullptr);

    void setState(const QString& text, PaletteColor dotColor, bool pulsing,
                  const QString& detail = {});
    QString text() const;
    QString detail() const;
    PulsingDot* dot() const { return m_dot; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    PulsingDot* m_dot;
    TextLabel* m_label;
    TextLabel* m_detail;
};

} // namespace hezhang

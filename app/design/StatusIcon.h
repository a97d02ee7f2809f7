#pragma once

#include "design/Palette.h"

#include <QWidget>

class QVariantAnimation;

namespace hezhang {

// An activity spinner in accent: a turning arc over a faint track. Turns only while shown
// and while animations are enabled.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(int size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(m_size, m_size); }
    bool isSpinning() const;

    static void paintSpinner(QPainter& painter, const QRectF& box, qreal angle,
                             const Palette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncAnimation();

    int m_size;
    qreal m_angle = 0;
    QVariantAnimation* m_animation;
};

// The 14 x 14 state mark of a step: done, current, pending, error, or a spinner for running.
class StatusIcon : public QWidget {
    Q_OBJECT
public:
    explicit StatusIcon(HezhangStatus status, QWidget* parent = nullptr);

    HezhangStatus status() const { return m_status; }
    void setStatus(HezhangStatus status);

    QSize sizeHint() const override;

    // Draws every status but running into a w x h box.
    static void paintStatus(QPainter& painter, const QRectF& box, HezhangStatus status,
                            const Palette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HezhangStatus m_status;
    ActivitySpinner* m_spinner;
};

} // namespace hezhang

#pragma once

#include "design/Palette.h"

#include <QWidget>

class QPainter;

namespace hezhang {

// A small key-cap chip such as "Ctrl+R" or "↵".
class ShortcutHint : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutHint(const QString& text, bool onPrimary = false, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool onPrimary() const { return m_onPrimary; }

    QSize sizeHint() const override { return chipSize(m_text); }

    // Shared with HezhangButton, which draws its hint in place.
    static QSize chipSize(const QString& text);
    static QFont chipFont();
    static QColor fillColor(const Palette& palette, bool onPrimary);
    static QColor textColor(const Palette& palette, bool onPrimary);
    static void paintChip(QPainter& painter, const QRectF& box, const QString& text, bool onPrimary,
                          const Palette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_onPrimary;
};

} // namespace hezhang

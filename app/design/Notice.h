#pragma once

#include "design/Glyph.h"
#include "design/Palette.h"

#include <QWidget>

#include <optional>

namespace hezhang {

class TextLabel;

// A full-width message box in a tone: normal (tint fill, or sidebar with an outline when
// neutral) or prominent (outlined, with a glyph tile and a larger title).
class Notice : public QWidget {
    Q_OBJECT
public:
    Notice(const QString& title, const QString& message, HezhangTone tone, Glyph glyph,
           bool prominent = false, QWidget* parent = nullptr);

    struct Look {
        QColor fill;
        std::optional<QColor> outline;
        QColor glyph;
        QColor title;
        QColor message;
        std::optional<QColor> tile; // prominent only
    };
    static Look lookFor(const Palette& palette, HezhangTone tone, bool prominent);

    // Updates the texts in place; the title line exists only when the notice was built with one.
    void setMessage(const QString& message);
    void setTitle(const QString& title);
    // An element at the row's end, level with the first line (a link, for instance); the notice
    // takes ownership. Set once.
    void setTrailing(QWidget* trailing);

    HezhangTone tone() const { return m_tone; }
    TextLabel* titleLabel() const { return m_title; }
    TextLabel* messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HezhangTone m_tone;
    bool m_prominent;
    TextLabel* m_title = nullptr;
    TextLabel* m_message = nullptr;
};

// "提示", "注意" or "错误" by the notice's tone, then its title and message: what a screen reader
// says for the whole notice.
QString spokenNotice(const Notice& notice);

// One row per item: a small muted dot level with the first line, then the wrapping text.
class BulletList : public QWidget {
    Q_OBJECT
public:
    explicit BulletList(const QStringList& items, QWidget* parent = nullptr);

    QStringList items() const { return m_items; }
    // Rebuilds the rows only when the items differ.
    void setItems(const QStringList& items);

private:
    void rebuild();

    QStringList m_items;
    QList<QWidget*> m_rows;
};

} // namespace hezhang

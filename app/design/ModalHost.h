#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace hezhang {

// The frame of a dialog: background fill, 1 px strongBorder outline, the sheet radius. Its
// content sits 1 px inside, so the outline stays visible; fills that reach the rounded corners
// go through clippedFill().
class ModalFrame : public QWidget {
    Q_OBJECT
public:
    explicit ModalFrame(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // The part of `rect` (in `widget`'s coordinates) inside the frame's rounded shape, or
    // `rect` itself when the widget is not in a frame.
    static QPainterPath clippedFill(const QWidget* widget, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

// A dialog laid over a screen: the barrier dims the screen, and the frame is centred on it
// with the size its rule gives for the screen's size (the screen fills the window). When its
// content changes size the frame keeps its top edge (it is centred again only when the window
// resizes). A click on the barrier, Escape and close() end it. While it is open the screen's own
// key bindings are suspended (isOpenOn).
class ModalHost : public QWidget {
    Q_OBJECT
public:
    // The frame's size for a window of the given size; asked again when the window resizes or
    // the content's layout changes.
    using SizeRule = std::function<QSize(QSize windowSize)>;

    // Opens `content` over `screen`, closing a dialog already open there.
    static ModalHost* open(QWidget* screen, QWidget* content, SizeRule sizeRule,
                           bool shadow = false);
    // The dialog open over `screen`, or nullptr.
    static ModalHost* current(const QWidget* screen);
    static bool isOpenOn(const QWidget* screen) { return current(screen) != nullptr; }
    // The dialog that `inside` is part of, or nullptr.
    static ModalHost* enclosing(const QWidget* inside);

    ModalFrame* frame() const { return m_frame; }
    QWidget* content() const { return m_frame->content(); }

    // Hides the dialog at once and deletes it later, so a button inside may close it from
    // its own click.
    void close();
    enum class Placement { centred, keepTop };
    // Sizes the frame again: centred, or with its top edge where it is.
    void relayout(Placement placement = Placement::centred);
    // How high the frame may be as it is being sized: the window's height when it is centred,
    // the room from its top edge down to a margin above the window's bottom when it keeps its
    // top edge. A size rule may shrink what scrolls to fit; a frame still too high rises.
    int heightLimit() const { return m_heightLimit; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModalHost(QWidget* screen, QWidget* content, SizeRule sizeRule, bool shadow);

    QWidget* m_screen;
    ModalFrame* m_frame;
    SizeRule m_sizeRule;
    bool m_shadow;
    bool m_closing = false;
    bool m_pressedOutside = false;
    bool m_relayoutPending = false;
    int m_heightLimit = 0;
    QPointer<QWidget> m_previousFocus;
};

} // namespace hezhang

/*
 * Lays a dialog over a screen widget and keeps it sized, focused and on top of that screen until
 * it closes. Opening first closes a dialog still open there, then sizes the new frame through the
 * caller's rule, shows the host and lets the overlay layer rise above it again. After that, an
 * event filter on the screen and the content triggers new layouts, while a click on the barrier
 * and Escape both end in close(). A closing flag tells a host that is hidden and awaiting deletion
 * from one that is still open.
 */
#include "design/ModalHost.h"

#include "design/Appearance.h"
#include "design/ListCard.h"
#include "design/Metrics.h"
#include "design/Overlay.h"
#include "design/Palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kShadowSpread = 14;
constexpr int kShadowOffsetY = 6;
constexpr int kKeepTopMargin = 24; // below a frame that grows downwards
} // namespace

ModalFrame::ModalFrame(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    followAppearance(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1); // inside the outline
    layout->setSpacing(0);
    layout->addWidget(content);
}

QPainterPath ModalFrame::clippedFill(const QWidget* widget, const QRectF& rect) {
    return insideRoundedOutline(widget, rect, nearestAncestor<ModalFrame>(widget), kSheetRadius);
}

void ModalFrame::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.strongBorder, kBorderWidth));
    painter.setBrush(palette.background);
    // The pen is centred on the path, so a half-pixel inset keeps a 1 px outline on whole pixels;
    // the radius shrinks by the same half.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSheetRadius - 0.5,
                            kSheetRadius - 0.5);
}

ModalHost::ModalHost(QWidget* screen, QWidget* content, SizeRule sizeRule, bool shadow)
    : QWidget(screen), m_screen(screen), m_frame(new ModalFrame(content, this)),
      m_sizeRule(std::move(sizeRule)), m_shadow(shadow) {
    setObjectName(QStringLiteral("modal-host"));
    setFocusPolicy(Qt::StrongFocus);
    followAppearance(this);
    screen->installEventFilter(this);
    content->installEventFilter(this);
}

ModalHost* ModalHost::open(QWidget* screen, QWidget* content, SizeRule sizeRule, bool shadow) {
    QPointer<QWidget> previousFocus = QApplication::focusWidget();
    if (ModalHost* existing = current(screen)) {
        // Focus may sit inside the dialog being replaced, so its remembered widget is handed on
        // and the new dialog can still return focus to the screen.
        previousFocus = existing->m_previousFocus;
        existing->close();
    }
    auto* host = new ModalHost(screen, content, std::move(sizeRule), shadow);
    host->m_previousFocus = previousFocus;
    // The host needs its size before relayout(), which centres the frame from width() and
    // height().
    host->setGeometry(screen->rect());
    host->relayout(Placement::centred);
    host->show();
    host->raise();
    host->setFocus(Qt::OtherFocusReason);
    // Toasts stay above dialogs.
    OverlayLayer::raiseIn(screen);
    return host;
}

ModalHost* ModalHost::current(const QWidget* screen) {
    if (screen == nullptr) {
        return nullptr;
    }
    const auto hosts = screen->findChildren<ModalHost*>(Qt::FindDirectChildrenOnly);
    for (ModalHost* host : hosts) {
        // A closed host stays a child of the screen until its deferred deletion runs, so it has to
        // be skipped here.
        if (!host->m_closing) {
            return host;
        }
    }
    return nullptr;
}

ModalHost* ModalHost::enclosing(const QWidget* inside) {
    return inside != nullptr ? nearestAncestor<ModalHost>(inside) : nullptr;
}

void ModalHost::close() {
    if (m_closing) {
        return;
    }
    // Set before anything else, so a slot on closed() finds no open dialog through current() and a
    // nested close() returns at once.
    m_closing = true;
    hide();
    if (m_previousFocus != nullptr && m_previousFocus->isVisible()) {
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    } else {
        m_screen->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT closed();
    deleteLater();
}

void ModalHost::relayout(Placement placement) {
    // Cleared even when closing, so that the next layout request can schedule again.
    m_relayoutPending = false;
    if (m_closing) {
        return;
    }
    // Growing content extends the frame downwards, so what the pointer is over stays put; it
    // moves up only when it cannot fit below its top edge at all.
    const int top = m_frame->y();
    // Stored before the size rule runs, because the rule may read heightLimit(). With a height of
    // 600 and the top at 100, keepTop leaves 600 - 100 - 24 = 476.
    m_heightLimit =
        placement == Placement::keepTop ? qMax(0, height() - top - kKeepTopMargin) : height();
    // The screen is the window's content: its size is the window's.
    const QSize size = m_sizeRule(m_screen->size());
    const int x = (width() - size.width()) / 2;
    int y = qMax(0, (height() - size.height()) / 2);
    if (placement == Placement::keepTop) {
        // With a height of 600, a top of 200 and a frame 450 high, the frame rises to 150; one
        // higher than the window starts at 0.
        y = qMax(0, qMin(top, height() - size.height()));
    }
    m_frame->setGeometry(QRect(QPoint(x, y), size));
    // The shadow is painted by the host around the frame, so it has to be redrawn when the frame
    // moves.
    update();
}

void ModalHost::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.fillRect(rect(), palette.barrier);
    if (!m_shadow) {
        return;
    }
    // Soft shadow: stacked translucent outlines, darkest next to the frame.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = QRectF(m_frame->geometry()).translated(0, kShadowOffsetY);
    const int alpha = palette.brightness == Brightness::dark ? 10 : 5;
    // Seven layers, from 14 px out to 2 px, overlap near the frame and add up there; the radius
    // grows with the spread so the corners stay concentric.
    for (int i = kShadowSpread; i > 0; i -= 2) {
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawRoundedRect(box.adjusted(-i, -i, i, i), kSheetRadius + i, kSheetRadius + i);
    }
}

void ModalHost::mousePressEvent(QMouseEvent* event) {
    // Only presses on the barrier arrive here; the frame keeps its own.
    m_pressedOutside = !m_frame->geometry().contains(event->position().toPoint());
    event->accept();
}

void ModalHost::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Press and release must both fall outside the frame, so a drag from the barrier onto the
    // frame does not close the dialog.
    if (m_pressedOutside && !m_frame->geometry().contains(event->position().toPoint())) {
        m_pressedOutside = false;
        close();
    }
}

void ModalHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
    }
    // Nothing reaches the screen below while the dialog is open.
    event->accept();
}

bool ModalHost::focusNextPrevChild(bool next) {
    // Tab cycles inside the frame instead of wandering onto the screen behind the barrier.
    QList<QWidget*> chain;
    QWidget* start = window();
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // window itself.
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (m_frame->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 &&
            w->isVisibleTo(m_frame) && w->isEnabled()) {
            chain.append(w);
        }
    }
    if (chain.isEmpty()) {
        // Reporting the key as handled keeps focus where it is when the frame has nothing to tab
        // to.
        return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0) {
        // Right after opening, the host itself has focus and is not in the chain: Tab enters at
        // the first widget, Backtab at the last.
        to = next ? 0 : chain.size() - 1;
    } else {
        // Adding size - 1 steps back without going negative: from index 0 of 3, (0 + 2) % 3 = 2.
        to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    }
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_screen && event->type() == QEvent::Resize) {
        setGeometry(m_screen->rect());
        relayout(Placement::centred);
    } else if (watched == content() && event->type() == QEvent::LayoutRequest &&
               !m_relayoutPending) {
        // Several layout requests in a row lead to one relayout, run from the event loop after the
        // current event. The host is the timer's context, so nothing fires once it is deleted.
        m_relayoutPending = true;
        QTimer::singleShot(0, this, [this] { relayout(Placement::keepTop); });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hezhang

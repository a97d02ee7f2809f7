/*
 * Lays widgets out without a screen, renders them to images and sends them synthetic input. layOut
 * must come before any image is taken, and render calls it itself when the widget is hidden or has
 * another width. The interaction helpers send events straight to the surface and return once they
 * are handled.
 */
#include "design/Preview.h"

#include "design/InteractiveSurface.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace hezhang::preview {

namespace {

// Activating the layout first makes pending changes count in the measurement. The result is at
// least 1, so a widget with an empty or invalid hint still gets a usable size.
int heightAt(QWidget* widget, int width) {
    if (widget->layout() != nullptr) {
        widget->layout()->activate();
    }
    const int height =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return qMax(1, height);
}

} // namespace

void layOut(QWidget* widget, int width) {
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(width, heightAt(widget, width));
    widget->show();
    QCoreApplication::processEvents();
    // Wrapped text settles only once the real widths are known: measure again.
    for (int pass = 0; pass < 3; ++pass) {
        // Stops as soon as the height repeats; three passes bound the work for a widget that never
        // settles.
        const int height = heightAt(widget, width);
        if (height == widget->height()) {
            break;
        }
        widget->resize(width, height);
        QCoreApplication::processEvents();
    }
}

QImage render(QWidget* widget, int width, qreal devicePixelRatio) {
    // A widget already visible at this width keeps its present height and is not measured again.
    if (!widget->isVisible() || widget->width() != width) {
        layOut(widget, width);
    }
    // The image is sized in device pixels: 240 x 34 at a ratio of 1.5 gives 360 x 51.
    QImage image(widget->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so unpainted areas stay transparent.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void hover(InteractiveSurface* surface) {
    const QPointF centre = QRectF(surface->rect()).center();
    QEnterEvent enter(centre, surface->mapTo(surface->window(), centre),
                      surface->mapToGlobal(centre));
    QCoreApplication::sendEvent(surface, &enter);
}

void press(InteractiveSurface* surface) {
    // The surface sees the pointer enter before the button goes down, as with a real mouse; no
    // release follows.
    hover(surface);
    const QPointF centre = QRectF(surface->rect()).center();
    QMouseEvent pressEvent(QEvent::MouseButtonPress, centre, surface->mapToGlobal(centre),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &pressEvent);
}

void focusByKeyboard(InteractiveSurface* surface) {
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(surface, &focusIn);
}

} // namespace hezhang::preview

#pragma once

#include <QImage>

class QWidget;

namespace hezhang {

class InteractiveSurface;

// Offscreen rendering and simulated interaction, for the gallery and the look tests.
namespace preview {

// Lays the widget out at `width` (height from its height-for-width or size hint), shows it
// without putting it on screen, and renders it into an image with the device pixel ratio.
QImage render(QWidget* widget, int width, qreal devicePixelRatio);
// Lays the widget out at `width` and shows it offscreen, without rendering.
void layOut(QWidget* widget, int width);

void hover(InteractiveSurface* surface);
void press(InteractiveSurface* surface);
void focusByKeyboard(InteractiveSurface* surface);

} // namespace preview
} // namespace hezhang

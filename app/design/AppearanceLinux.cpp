// Appearance on Linux: the theme's palette is the only source, and the toolkit reports its
// changes as palette and theme events.
#include "design/AppearancePlatform.h"

#include <QGuiApplication>
#include <QPalette>

namespace hezhang::platform {

std::optional<Brightness> readBrightness() {
    // Qt 6.4 has no colour-scheme query; the theme's window colour tells it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt;
    }
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

bool readAnimationsEnabled() {
    return true;
}

void watchSettingChanges(std::function<void()>) {
    // Nothing beyond the toolkit's own events.
}

} // namespace hezhang::platform

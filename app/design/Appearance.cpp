/*
 * Keeps two layers for brightness and animations, the values read from the platform and optional
 * forced ones, and answers with the forced value where there is one. Changes reported by the
 * toolkit or the platform are gathered into a single later read. Each path compares the value in
 * force before and after, so changed() is emitted only when a widget would really look different.
 */
#include "design/Appearance.h"

#include "design/AppearancePlatform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace hezhang {

Appearance& Appearance::instance() {
    static Appearance* appearance = new Appearance; // lives as long as the process
    return *appearance;
}

Appearance::Appearance() {
    m_platform = platform::readBrightness();
    m_platformAnimations = platform::readAnimationsEnabled();
    // Without an application object nothing is watched, and later changes are noticed only through
    // an explicit refresh().
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        platform::watchSettingChanges([this] { requestRefresh(); });
    }
}

std::optional<Brightness> Appearance::brightness() const {
    return m_forced.has_value() ? m_forced : m_platform;
}

void Appearance::forceBrightness(std::optional<Brightness> brightness) {
    // Compares the result, not the stored override: forcing dark on a platform that is already
    // dark emits nothing.
    const auto before = this->brightness();
    m_forced = brightness;
    if (this->brightness() != before) {
        Q_EMIT changed();
    }
}

bool Appearance::animationsEnabled() const {
    return m_forcedAnimations.value_or(m_platformAnimations);
}

void Appearance::forceAnimationsEnabled(std::optional<bool> enabled) {
    const bool before = animationsEnabled();
    m_forcedAnimations = enabled;
    if (animationsEnabled() != before) {
        Q_EMIT changed();
    }
}

void Appearance::refresh() {
    const auto brightnessBefore = brightness();
    const bool animationsBefore = animationsEnabled();
    ++m_platformReads;
    m_platform = platform::readBrightness();
    m_platformAnimations = platform::readAnimationsEnabled();
    if (brightness() != brightnessBefore || animationsEnabled() != animationsBefore) {
        Q_EMIT changed();
    }
}

void Appearance::requestRefresh() {
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the read, so a request made by a changed() handler queues another read
        // instead of being swallowed.
        m_refreshPending = false;
        refresh();
    });
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees every object's events: keep this cheap.
    const auto type = event->type();
    if (type == QEvent::ApplicationPaletteChange || type == QEvent::ThemeChange) {
        // One change reaches every widget: read the platform once for all of them.
        requestRefresh();
    }
    return QObject::eventFilter(watched, event);
}

// The widget is the connection's context, so the connection ends when the widget is destroyed.
void followAppearance(QWidget* widget) {
    QObject::connect(&Appearance::instance(), &Appearance::changed, widget,
                     qOverload<>(&QWidget::update));
}

} // namespace hezhang

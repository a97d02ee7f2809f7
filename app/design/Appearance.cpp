#include "design/Appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <QTimer>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QSettings>
#include <qt_windows.h>
#endif

namespace hezhang {

#ifdef Q_OS_WIN
namespace {
// WM_SETTINGCHANGE comes with "ImmersiveColorSet" for light/dark and with
// SPI_SETCLIENTAREAANIMATION for the animations switch; any of them asks for one re-read.
class SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG" &&
            static_cast<const MSG*>(message)->message == WM_SETTINGCHANGE) {
            Appearance::instance().requestRefresh();
        }
        return false;
    }
};
} // namespace
#endif

Appearance& Appearance::instance() {
    static Appearance* appearance = new Appearance; // lives as long as the process
    return *appearance;
}

Appearance::Appearance() {
    m_platform = readPlatformBrightness();
    m_platformAnimations = readPlatformAnimationsEnabled();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
#ifdef Q_OS_WIN
        static SettingChangeFilter settingChanges; // lives as long as the process
        QCoreApplication::instance()->installNativeEventFilter(&settingChanges);
#endif
    }
}

std::optional<Brightness> Appearance::brightness() const {
    return m_forced.has_value() ? m_forced : m_platform;
}

void Appearance::forceBrightness(std::optional<Brightness> brightness) {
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
    m_platform = readPlatformBrightness();
    m_platformAnimations = readPlatformAnimationsEnabled();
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

std::optional<Brightness> Appearance::readPlatformBrightness() {
#ifdef Q_OS_WIN
    // The same value the title bar follows.
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toInt() == 0 ? Brightness::dark : Brightness::light;
#else
    // Qt 6.4 has no colour-scheme query; the theme's window colour tells it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt;
    }
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
#endif
}

bool Appearance::readPlatformAnimationsEnabled() {
#ifdef Q_OS_WIN
    // "Show animations in Windows" in the accessibility settings.
    BOOL enabled = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0) == 0) {
        return true;
    }
    return enabled != FALSE;
#else
    return true;
#endif
}

void followAppearance(QWidget* widget) {
    QObject::connect(&Appearance::instance(), &Appearance::changed, widget,
                     qOverload<>(&QWidget::update));
}

} // namespace hezhang

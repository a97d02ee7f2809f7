// Appearance on Windows: the apps' light/dark choice in the registry, the animations switch of
// the accessibility settings, and WM_SETTINGCHANGE when either changes.
#include "design/AppearancePlatform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>
#include <qt_windows.h>

namespace hezhang::platform {

namespace {

// WM_SETTINGCHANGE comes with "ImmersiveColorSet" for light/dark and with
// SPI_SETCLIENTAREAANIMATION for the animations switch; any of them asks for one re-read.
class SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit SettingChangeFilter(std::function<void()> changed) : m_changed(std::move(changed)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG" &&
            static_cast<const MSG*>(message)->message == WM_SETTINGCHANGE) {
            m_changed();
        }
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

std::optional<Brightness> readBrightness() {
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
}

bool readAnimationsEnabled() {
    // "Show animations in Windows" in the accessibility settings.
    BOOL enabled = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0) == 0) {
        return true;
    }
    return enabled != FALSE;
}

void watchSettingChanges(std::function<void()> changed) {
    static SettingChangeFilter settingChanges(std::move(changed)); // lives as long as the process
    QCoreApplication::instance()->installNativeEventFilter(&settingChanges);
}

} // namespace hezhang::platform

#pragma once

#include "design/Brightness.h"

#include <QObject>

#include <optional>

class QWidget;

namespace hezhang {

// The one source of the platform's light/dark brightness and of its request to switch
// animations off. Components connect to changed() and repaint, so a change of the system
// setting recolours the whole window on the next frame.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& instance();

    // What the platform reports, if anything.
    std::optional<Brightness> platformBrightness() const { return m_platform; }
    // The brightness in force: the forced one when set, else the platform's.
    std::optional<Brightness> brightness() const;
    // Tests and the gallery pin the brightness; nullopt follows the platform again.
    void forceBrightness(std::optional<Brightness> brightness);

    bool animationsEnabled() const;
    // Tests and the gallery switch animations off; nullopt follows the platform again.
    void forceAnimationsEnabled(std::optional<bool> enabled);

    // Reads the platform settings again; emits changed() when something differs.
    void refresh();
    // A platform setting may have changed: reads them once on the next turn of the event
    // loop, however many widgets or messages report the same change meanwhile. The toolkit's
    // palette and theme changes, and on Windows WM_SETTINGCHANGE, arrive here.
    void requestRefresh();
    // How many times the platform settings have been read (for diagnostics and tests).
    int platformReads() const { return m_platformReads; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Appearance();

    std::optional<Brightness> m_platform;
    std::optional<Brightness> m_forced;
    bool m_platformAnimations = true;
    std::optional<bool> m_forcedAnimations;
    bool m_refreshPending = false;
    int m_platformReads = 0;
};

// Repaints the widget whenever the appearance changes.
void followAppearance(QWidget* widget);

} // namespace hezhang

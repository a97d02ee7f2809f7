#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace hezhang {

class AssistantController;
class AssistantScreen;

// The application object around the home screen: title, accent and background by the
// platform's brightness, and the UI font family as every widget's and dialog's default.
// A brightness change restyles it in place; the screen and the controller stay.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    static QString title();

    AppFrame(std::shared_ptr<AssistantController> controller, std::function<void(int)> exitRequest,
             QWidget* parent = nullptr);

    AssistantScreen* screen() const { return m_screen; }
    // How often the theme has been applied (the first time included).
    int themeApplications() const { return m_themeApplications; }

private:
    void applyTheme();
    static void applyTextDefaults();

    AssistantScreen* m_screen = nullptr;
    int m_themeApplications = 0;
};

} // namespace hezhang

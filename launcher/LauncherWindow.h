#pragma once

#include "hezhang/engine.h"
#include "StartFailure.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

// What the engine is started with: the folder "data" beside the launcher, and the arguments.
struct EngineProject {
    QString dataDir;
    std::vector<std::string> arguments; // UTF-8, without the program name
};

// The top-level window: unseen until the engine has drawn its first frame, the engine's view
// filling its client area.
class LauncherWindow : public QWidget {
    Q_OBJECT
public:
    explicit LauncherWindow(EngineProject project);
    ~LauncherWindow() override;

    // Creates the window (hidden) and the engine with its view. False, with the reason on
    // standard error, when the engine or its view cannot be created; startFailure() says which.
    bool open(const QString& title, QPoint origin, QSize clientSize);
    hezhang::host::StartFailure startFailure() const { return m_failure; }
    // Destroys the view controller and with it the engine; the application unmounts first.
    void closeEngine();
    // Restores, raises and activates the window (a later copy asked for it).
    void bringToFront();

private:
    static void onFirstFrame(void* window);
    void showFirstTime();

    EngineProject m_project;
    HezhangViewControllerRef m_controller = nullptr;
    hezhang::host::StartFailure m_failure = hezhang::host::StartFailure::windowNotCreated;
    bool m_shown = false;
    bool m_reportFirstFrame = false;
};

// hezhang_auto_assistant on Linux: one copy per user, a 960 x 660 window shown once the engine
// has drawn its first frame, and the application library data/app.so running inside it.
#include "LauncherWindow.h"
#include "SingleInstance.h"
#include "WindowMetrics.h"

#include <QApplication>

#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("禾账 Ridi 助手");

} // namespace

int main(int argc, char** argv) {
    // Qt would abort without a display; say why and leave with the window's failure code.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "hezhang_auto_assistant: no display to open the window on "
                             "($DISPLAY and $WAYLAND_DISPLAY are empty)\n");
        return 1;
    }
    QApplication app(argc, argv);

    SingleInstance instance;
    if (instance.activateRunningCopy() || !instance.claim()) {
        return 0; // the running copy has come to the front
    }

    EngineProject project;
    project.dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    for (int i = 1; i < argc; ++i) {
        project.arguments.push_back(QString::fromLocal8Bit(argv[i]).toUtf8().toStdString());
    }

    LauncherWindow window(project);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &LauncherWindow::bringToFront);
    using hezhang::host::kWindowClientSize;
    using hezhang::host::kWindowOrigin;
    if (!window.open(kTitle, QPoint(kWindowOrigin.x, kWindowOrigin.y),
                     QSize(kWindowClientSize.width, kWindowClientSize.height))) {
        return 1;
    }
    const int exitCode = QApplication::exec();
    // The application unmounts (its controller stops) before the window goes.
    window.closeEngine();
    return exitCode;
}

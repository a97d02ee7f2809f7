// hezhang_auto_assistant on Linux: one copy per user, a 960 x 660 window shown once the engine
// has drawn its first frame, and the application library data/app.so running inside it.
#include "FontConfigWarmUp.h"
#include "LauncherWindow.h"
#include "QuitSignals.h"
#include "RuntimeFolder.h"
#include "SingleInstance.h"
#include "StartFailure.h"
#include "WindowMetrics.h"
#ifdef HEZHANG_WIDGET_PROBE
#include "WidgetProbe.h"
#endif

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("禾账 Ridi 助手");

// Never silent: the reason on standard error always, and in a message box where there is a
// screen to show it on (not on the offscreen or minimal platforms, where nobody could answer it).
void reportStartFailure(hezhang::host::StartFailure failure) {
    using namespace hezhang::host;
    const std::string file =
        failure == StartFailure::appLibraryMissing || failure == StartFailure::appLibraryUnusable
            ? "data/app.so"
            : "";
    const std::string text = startFailureText(failure, file);
    std::fprintf(stderr, "hezhang_auto_assistant: %s\n", text.c_str());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(startFailureTitle()),
                    QString::fromStdString(startFailureTitle()), QMessageBox::Ok);
    box.setInformativeText(QString::fromStdString(startFailureReason(failure, file)) +
                           QStringLiteral("\n\n请重新安装。"));
    box.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Qt would abort without a display; say why and leave with the window's failure code.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "hezhang_auto_assistant: no display to open the window on "
                             "($DISPLAY and $WAYLAND_DISPLAY are empty)\n");
        return 1;
    }
    // The window's steady repaints are small (a pulsing dot): over X's shared memory each one
    // waits for a round trip to the server before it may draw, over the socket it does not. A
    // whole-window repaint costs a copy through the socket instead, which a local server takes
    // in a millisecond. The user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // The environment changes before any thread reads it.
    RuntimeFolder runtimeFolder = RuntimeFolder::locate();
    runtimeFolder.useForSession();
    FontConfigWarmUp fontConfig;
    QApplication app(argc, argv);
    fontConfig.wait();
#ifdef HEZHANG_WIDGET_PROBE
    WidgetProbe widgetProbe;
#endif

    SingleInstance instance(std::move(runtimeFolder));
    if (instance.activateRunningCopy() || !instance.claim()) {
        return 0; // the running copy has come to the front
    }

    EngineProject project;
    project.dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    for (int i = 1; i < argc; ++i) {
        project.arguments.push_back(QString::fromLocal8Bit(argv[i]).toUtf8().toStdString());
    }

    // Asked to end from outside (a logout, kill, Ctrl+C): as closing the window, so the
    // application's clean-up runs.
    hezhang::host::quitOnSignals([](int) { QApplication::quit(); });

    LauncherWindow window(project);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &LauncherWindow::bringToFront);
    using hezhang::host::kWindowClientSize;
    using hezhang::host::kWindowOrigin;
    if (!window.open(kTitle, QPoint(kWindowOrigin.x, kWindowOrigin.y),
                     QSize(kWindowClientSize.width, kWindowClientSize.height))) {
        // A later start must not find this one while it only shows the box.
        instance.release();
        reportStartFailure(window.startFailure());
        return 1;
    }
    const int exitCode = QApplication::exec();
    // The application unmounts (its controller stops) before the window goes.
    window.closeEngine();
    return exitCode;
}

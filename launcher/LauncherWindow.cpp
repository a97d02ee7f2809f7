#include "LauncherWindow.h"

#include "WindowMetrics.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <cstdio>

namespace {

void complain(const char* message) {
    std::fprintf(stderr, "hezhang_auto_assistant: %s\n", message);
    std::fflush(stderr);
}

} // namespace

LauncherWindow::LauncherWindow(EngineProject project)
    : m_project(std::move(project)),
      m_reportFirstFrame(qEnvironmentVariableIsSet("HEZHANG_REPORT_FIRST_FRAME")) {}

LauncherWindow::~LauncherWindow() {
    closeEngine();
}

bool LauncherWindow::open(const QString& title, QPoint origin, QSize clientSize) {
    closeEngine();
    setWindowTitle(title);
    using hezhang::host::kMinimumClientSize;
    setMinimumSize(kMinimumClientSize.width, kMinimumClientSize.height);
    resize(clientSize);
    move(origin);

    const QByteArray data = m_project.dataDir.toUtf8();
    const QByteArray assets = (m_project.dataDir + QStringLiteral("/assets")).toUtf8();
    const QByteArray icu = (m_project.dataDir + QStringLiteral("/icudtl.dat")).toUtf8();
    const QByteArray library = (m_project.dataDir + QStringLiteral("/app.so")).toUtf8();
    std::vector<const char*> argv;
    for (const std::string& argument : m_project.arguments) {
        argv.push_back(argument.c_str());
    }
    HezhangEngineProperties properties{};
    properties.assets_path = assets.constData();
    properties.icu_data_path = icu.constData();
    properties.aot_library_path = library.constData();
    properties.entrypoint = nullptr;
    properties.entrypoint_argc = int(argv.size());
    properties.entrypoint_argv = argv.data();

    using hezhang::host::StartFailure;
    m_failure = QFileInfo(m_project.dataDir + QStringLiteral("/app.so")).isFile()
                    ? StartFailure::appLibraryUnusable
                    : StartFailure::appLibraryMissing;
    HezhangEngineRef engine = HezhangEngineCreate(&properties);
    if (engine == nullptr) {
        complain("the engine could not be created");
        return false;
    }
    m_failure = StartFailure::viewNotCreated;
    const hezhang::host::Size physical =
        hezhang::host::scaleLogical(hezhang::host::Size{clientSize.width(), clientSize.height()},
                                    HezhangGetDpiForMonitor(nullptr));
    m_controller = HezhangViewControllerCreate(physical.width, physical.height, engine);
    if (m_controller == nullptr) {
        complain("the engine's view could not be created");
        return false;
    }
    HezhangViewRef viewRef = HezhangViewControllerGetView(m_controller);
    QWidget* view =
        viewRef == nullptr ? nullptr : QWidget::find(WId(HezhangViewGetNativeWindow(viewRef)));
    if (view == nullptr) {
        complain("the engine's view could not be created");
        closeEngine();
        return false;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);

    HezhangEngineSetNextFrameCallback(HezhangViewControllerGetEngine(m_controller),
                                      &LauncherWindow::onFirstFrame, this);
    // The first frame is drawn where it will be seen, not off screen and then again on screen:
    // the window is mapped now but shows nothing of its own until that frame. Qt's X windows
    // have no background to clear to, and a compositor is told to keep the window transparent;
    // a Wayland compositor never shows a surface before its first buffer anyway.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        setWindowOpacity(0.0);
    }
    show();
    HezhangViewControllerForceRedraw(m_controller);
    return true;
}

void LauncherWindow::closeEngine() {
    if (m_controller != nullptr) {
        HezhangViewControllerRef controller = m_controller;
        m_controller = nullptr;
        HezhangViewControllerDestroy(controller);
    }
}

void LauncherWindow::onFirstFrame(void* window) {
    static_cast<LauncherWindow*>(window)->showFirstTime();
}

void LauncherWindow::showFirstTime() {
    if (m_shown) {
        return;
    }
    m_shown = true;
    if (windowOpacity() < 1.0) {
        setWindowOpacity(1.0);
    }
    raise();
    // Activation hands the keyboard focus to the application's widgets (its own choice, else
    // the first one that takes focus); the view itself is only their frame.
    activateWindow();
    if (m_reportFirstFrame) {
        // For the start-up benchmark: the first frame has been drawn on screen.
        std::printf("first frame\n");
        std::fflush(stdout);
    }
}

void LauncherWindow::bringToFront() {
    if (!m_shown) {
        return; // it comes to the front when it first shows anyway
    }
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

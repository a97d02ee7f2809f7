// The embedding interface over Qt. The same on every platform; what differs lives behind
// EnginePlatform.h.
#include "EnginePlatform.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace hezhang::engine;

namespace {

constexpr const char* kDefaultEntryPoint = "hezhang_app_main";

std::string text(const char* s) {
    return s == nullptr ? std::string() : std::string(s);
}

void fail(const std::string& message) {
    std::fprintf(stderr, "hezhang engine: %s\n", message.c_str());
    std::fflush(stderr);
}

// The process's argument vector for the Qt application object, when the engine has to make one
// (Qt keeps referring to it).
int g_appArgc = 1;
char g_appName[] = "hezhang_auto_assistant";
char* g_appArgv[] = {g_appName, nullptr};

} // namespace

// Runs the next-frame callback once a frame of the view has been drawn.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(HezhangEngine* engine) : m_engine(engine) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    void frameDrawn();

private:
    HezhangEngine* m_engine;
};

struct HezhangView {
    QPointer<QWidget> widget;
};

struct HezhangEngine {
    std::string assetsPath;
    std::string libraryPath;
    std::string entrypoint;
    std::vector<std::string> args;
    std::vector<const char*> argv;
    std::unique_ptr<QLibrary> library;
    HezhangAppEntryPoint entry = nullptr;
    HezhangFrameCallback frameCallback = nullptr;
    void* frameUserData = nullptr;
    HezhangViewController* controller = nullptr;
};

struct HezhangViewController {
    HezhangEngine* engine = nullptr;
    HezhangView view;
    std::unique_ptr<FrameWatcher> watcher;
    HezhangAppContext context{};
    bool mounted = false;
};

bool FrameWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (m_engine->frameCallback == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    // The frame reaches the screen when the event that draws it has been handled. An exposed
    // window draws on UpdateRequest (children fully covered by opaque ones get no paint event of
    // their own); a window just shown draws when it is first exposed, and an UpdateRequest that
    // comes before that draws nothing.
    bool draws = false;
    const auto type = event->type();
    if (auto* window = qobject_cast<QWindow*>(watched)) {
        draws = type == QEvent::Expose && window->isExposed();
    } else if (type == QEvent::UpdateRequest) {
        const QWindow* window = static_cast<QWidget*>(watched)->windowHandle();
        draws = window != nullptr && window->isExposed();
    } else {
        draws = type == QEvent::Paint;
    }
    if (draws) {
        QTimer::singleShot(0, this, [this] { frameDrawn(); });
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// Starts or stops watching a top-level widget and its window for the events that draw frames.
void watchWindow(QWidget* window, FrameWatcher* watcher, bool watch) {
    QObject* watched[] = {window, window->windowHandle()};
    for (QObject* object : watched) {
        if (object == nullptr) {
            continue;
        }
        if (watch) {
            object->installEventFilter(watcher);
        } else {
            object->removeEventFilter(watcher);
        }
    }
}

} // namespace

void FrameWatcher::frameDrawn() {
    HezhangFrameCallback callback = m_engine->frameCallback;
    void* userData = m_engine->frameUserData;
    m_engine->frameCallback = nullptr;
    m_engine->frameUserData = nullptr;
    if (callback != nullptr) {
        callback(userData);
    }
}

extern "C" {

HezhangEngineRef HezhangEngineCreate(const HezhangEngineProperties* properties) {
    if (properties == nullptr) {
        fail("no engine properties given");
        return nullptr;
    }
    auto engine = std::make_unique<HezhangEngine>();
    engine->assetsPath = text(properties->assets_path);
    engine->libraryPath = text(properties->aot_library_path);
    engine->entrypoint = text(properties->entrypoint);
    if (engine->entrypoint.empty()) {
        engine->entrypoint = kDefaultEntryPoint;
    }
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        engine->args.push_back(properties->entrypoint_argv == nullptr
                                   ? std::string()
                                   : text(properties->entrypoint_argv[i]));
    }
    for (const std::string& arg : engine->args) {
        engine->argv.push_back(arg.c_str());
    }
    engine->argv.push_back(nullptr);

    if (engine->libraryPath.empty()) {
        fail("no application library given");
        return nullptr;
    }
    const QString libraryFile = QString::fromUtf8(engine->libraryPath.c_str());
    if (!QFileInfo(libraryFile).isFile()) {
        fail("the application library " + engine->libraryPath + " does not exist");
        return nullptr;
    }

    if (QCoreApplication::instance() == nullptr) {
        prepareApplication(new QApplication(g_appArgc, g_appArgv)); // lives as long as the process
    }

    engine->library = std::make_unique<QLibrary>(QFileInfo(libraryFile).absoluteFilePath());
    // Qt keeps type information of the application until the process ends: never unload it.
    engine->library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!engine->library->load()) {
        fail("cannot load the application library " + engine->libraryPath + ": " +
             engine->library->errorString().toStdString());
        return nullptr;
    }
    engine->entry = reinterpret_cast<HezhangAppEntryPoint>(
        engine->library->resolve(engine->entrypoint.c_str()));
    if (engine->entry == nullptr) {
        fail("the application library " + engine->libraryPath + " has no entry point " +
             engine->entrypoint);
        return nullptr;
    }
    if (!engine->assetsPath.empty()) {
        // The application finds its images as "assets:images/...".
        QDir::setSearchPaths(QStringLiteral("assets"),
                             {QString::fromUtf8(engine->assetsPath.c_str())});
    }
    return engine.release();
}

void HezhangEngineDestroy(HezhangEngineRef engine) {
    if (engine == nullptr) {
        return;
    }
    if (engine->controller != nullptr) {
        fail("an engine owned by a view controller cannot be destroyed on its own");
        return;
    }
    delete engine;
}

HezhangViewControllerRef HezhangViewControllerCreate(int width, int height,
                                                     HezhangEngineRef engine) {
    if (engine == nullptr) {
        return nullptr;
    }
    if (engine->controller != nullptr) {
        fail("the engine already runs a view");
        return nullptr;
    }
    auto controller = std::make_unique<HezhangViewController>();
    controller->engine = engine;
    engine->controller = controller.get();

    // Sizes arrive in physical pixels; Qt lays out in logical ones.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("hezhang-view"));
    view->resize(qMax(1, qRound(width / ratio)), qMax(1, qRound(height / ratio)));
    prepareView(view);
    controller->view.widget = view;
    controller->watcher = std::make_unique<FrameWatcher>(engine);
    view->installEventFilter(controller->watcher.get());

    HezhangAppContext& context = controller->context;
    context.argc = int(engine->args.size());
    context.argv = engine->argv.data();
    context.root = view;
    context.request_exit = [](void*, int exitCode) {
        requestExit(exitCode);
    };
    context.engine_data = engine;
    const int result = engine->entry(&context);
    if (result != 0) {
        fail("the application's entry point " + engine->entrypoint + " failed with code " +
             std::to_string(result));
        HezhangViewControllerDestroy(controller.release());
        return nullptr;
    }
    controller->mounted = true;
    return controller.release();
}

void HezhangViewControllerDestroy(HezhangViewControllerRef controller) {
    if (controller == nullptr) {
        return;
    }
    HezhangAppContext& context = controller->context;
    if (context.unmount != nullptr) {
        auto unmount = context.unmount;
        context.unmount = nullptr;
        unmount(context.app_data);
    }
    if (controller->view.widget != nullptr) {
        watchWindow(controller->view.widget->window(), controller->watcher.get(), false);
        controller->view.widget->removeEventFilter(controller->watcher.get());
        delete controller->view.widget.data();
    }
    HezhangEngine* engine = controller->engine;
    engine->controller = nullptr;
    engine->frameCallback = nullptr;
    delete controller;
    HezhangEngineDestroy(engine);
}

HezhangEngineRef HezhangViewControllerGetEngine(HezhangViewControllerRef controller) {
    return controller == nullptr ? nullptr : controller->engine;
}

HezhangViewRef HezhangViewControllerGetView(HezhangViewControllerRef controller) {
    if (controller == nullptr || controller->view.widget == nullptr) {
        return nullptr;
    }
    return &controller->view;
}

void HezhangViewControllerForceRedraw(HezhangViewControllerRef controller) {
    if (controller == nullptr || controller->view.widget == nullptr) {
        return;
    }
    QWidget* view = controller->view.widget;
    if (view->isVisible()) {
        // The host's window, which the view was embedded in, is where frames are drawn.
        watchWindow(view->window(), controller->watcher.get(), true);
        view->update();
        return;
    }
    // A hidden view gets no paint events: draw the frame off screen, so that the host, which
    // waits for the first frame before showing its window, gets one.
    FrameWatcher* watcher = controller->watcher.get();
    QPointer<QWidget> guarded = view;
    QTimer::singleShot(0, watcher, [watcher, guarded] {
        if (guarded != nullptr) {
            guarded->grab();
        }
        watcher->frameDrawn();
    });
}

int HezhangViewControllerHandleTopLevelWindowProc(HezhangViewControllerRef controller,
                                                  HezhangNativeWindow window, unsigned int message,
                                                  uintptr_t wparam, intptr_t lparam,
                                                  intptr_t* result) {
    if (controller == nullptr || controller->view.widget == nullptr) {
        return 0;
    }
    return offerTopLevelMessage(controller->view.widget, window, message, wparam, lparam, result);
}

HezhangNativeWindow HezhangViewGetNativeWindow(HezhangViewRef view) {
    if (view == nullptr || view->widget == nullptr) {
        return 0;
    }
    return nativeWindowOf(view->widget);
}

void HezhangEngineSetNextFrameCallback(HezhangEngineRef engine, HezhangFrameCallback callback,
                                       void* user_data) {
    if (engine == nullptr) {
        return;
    }
    engine->frameCallback = callback;
    engine->frameUserData = user_data;
}

void HezhangEngineReloadSystemFonts(HezhangEngineRef engine) {
    if (engine == nullptr || engine->controller == nullptr ||
        engine->controller->view.widget == nullptr) {
        return;
    }
    // Qt resolves families afresh when asked; telling every widget makes them lay out again.
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        QEvent change(QEvent::FontChange);
        QCoreApplication::sendEvent(widget, &change);
        widget->updateGeometry();
    }
    engine->controller->view.widget->update();
}

unsigned int HezhangGetDpiForMonitor(HezhangMonitor monitor) {
    return monitorDpi(monitor);
}

void HezhangResyncOutputStreams(void) {
    // Qt writes through the C streams, which the host may have just reopened (on Windows, on a
    // new console): flushing sends what was buffered and is all there is to do.
    std::fflush(stdout);
    std::fflush(stderr);
}

} // extern "C"

// The application library's entry point: the engine hands over its view, the root component
// is mounted into it, and the engine's exit request is what "完成并退出" ends in.
#include "hezhang/engine.h"
#include "shell/RootComponent.h"

#include <QPointer>
#include <QtGlobal>
#include <QVBoxLayout>
#include <QWidget>

namespace {

struct Mounted {
    QPointer<hezhang::RootComponent> root;
};

} // namespace

// The one symbol the engine looks up; Qt's macro spells the export for each platform.
extern "C" Q_DECL_EXPORT int hezhang_app_main(HezhangAppContext* ctx) {
    if (ctx == nullptr || ctx->root == nullptr) {
        return 1;
    }
    auto* view = static_cast<QWidget*>(ctx->root);
    auto requestExit = ctx->request_exit;
    void* engineData = ctx->engine_data;
    auto* root = new hezhang::RootComponent(
        [requestExit, engineData](int exitCode) {
            if (requestExit != nullptr) {
                requestExit(engineData, exitCode);
            }
        },
        view);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root);

    ctx->app_data = new Mounted{root};
    ctx->unmount = [](void* data) {
        auto* mounted = static_cast<Mounted*>(data);
        delete mounted->root.data(); // its destructor disposes of the controller
        delete mounted;
    };
    return 0;
}

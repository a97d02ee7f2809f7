// A stand-in application library for the engine's tests. Its entry point shows the arguments it
// was given, offers a button that asks the engine to exit with code 7, and counts its unmounts on
// the application object.
#include "hezhang/engine.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PROBE_EXPORT int hezhang_app_main(HezhangAppContext* ctx) {
    auto* root = static_cast<QWidget*>(ctx->root);
    QStringList args;
    for (int i = 0; i < ctx->argc; ++i) {
        args.append(QString::fromUtf8(ctx->argv[i]));
    }
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel(args.join(QLatin1Char('|')), root);
    label->setObjectName(QStringLiteral("args"));
    layout->addWidget(label);
    auto* exit = new QPushButton(QStringLiteral("exit"), root);
    exit->setObjectName(QStringLiteral("exit"));
    layout->addWidget(exit);
    auto requestExit = ctx->request_exit;
    void* engineData = ctx->engine_data;
    QObject::connect(exit, &QPushButton::clicked, exit,
                     [requestExit, engineData] { requestExit(engineData, 7); });
    ctx->unmount = [](void*) {
        QCoreApplication* app = QCoreApplication::instance();
        app->setProperty("probeUnmounts", app->property("probeUnmounts").toInt() + 1);
    };
    return 0;
}

PROBE_EXPORT int probe_failing_main(HezhangAppContext*) {
    return 3;
}

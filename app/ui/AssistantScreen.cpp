/*
 * Builds the home screen around one view and joins it to the controller in both directions. User
 * actions travel out as commands that either start a controller operation or open a dialog over
 * the screen. Changes come back through the observer, whose notification makes the view refresh
 * from a model built from the controller. The screen itself keeps no copy of that state.
 */
#include "ui/AssistantScreen.h"

#include "core/AssistantController.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenView.h"
#include "ui/WirelessSheet.h"

#include <QVBoxLayout>

namespace hezhang {

class AssistantScreen::Impl {
public:
    std::shared_ptr<AssistantController> controller;
    std::function<void(int)> exitHandler;
    ScreenView* view = nullptr;
    int observer = 0;
};

namespace {
// The operations run on their own; the screen redraws from the notifications they send.
template <typename Task> void startDetached(Task&& task) {
    // The task object is dropped when this returns, so a command neither waits for the operation
    // nor sees its result.
    [[maybe_unused]] auto running = std::forward<Task>(task);
}
} // namespace

AssistantScreen::AssistantScreen(std::shared_ptr<AssistantController> controller, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    d->controller = std::move(controller);
    AssistantController* c = d->controller.get();
    const std::shared_ptr<AssistantController> shared = d->controller;

    ScreenCommands commands;
    commands.initialize = [c] {
        startDetached(c->initialize());
    };
    commands.detect = [c] {
        startDetached(c->detect(true));
    };
    commands.selectDevice = [c](const AdbDevice& device) {
        startDetached(c->selectDevice(device));
    };
    commands.startRepair = [c] {
        startDetached(c->startRepair());
    };
    commands.startRevoke = [this, shared] {
        startRevokeFlow(this, shared);
    };
    commands.openTutorial = [this, shared] {
        openTutorialSheet(this, shared);
    };
    commands.openWireless = [this, shared] {
        openWirelessSheet(this, shared);
    };
    commands.openDiagnosticLog = [this, shared] {
        openDiagnosticLog(this, shared);
    };
    commands.copyDiagnosticLog = [c](QWidget* source) {
        copyDiagnosticLog(source, *c);
    };
    commands.exitApplication = [this] {
        // Looked up at each press, so a handler set after construction counts; until one is set,
        // the command does nothing.
        if (d->exitHandler) {
            d->exitHandler(0);
        }
    };
    commands.dialogOpen = [this] {
        return hasOpenDialog(this);
    };

    d->view = new ScreenView([c] { return ScreenModel::of(*c); }, std::move(commands));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(d->view);
    setFocusProxy(d->view);
    d->observer = c->addObserver([this] { d->view->refresh(); });
}

AssistantScreen::~AssistantScreen() {
    // Without this, a notification from a controller that outlives the screen would run a callback
    // on a destroyed object.
    d->controller->removeObserver(d->observer);
}

void AssistantScreen::setExitHandler(std::function<void(int)> handler) {
    d->exitHandler = std::move(handler);
}

} // namespace hezhang

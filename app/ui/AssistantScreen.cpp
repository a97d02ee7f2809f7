// Placeholder until the screen lands.
#include "ui/AssistantScreen.h"

namespace hezhang {

class AssistantScreen::Impl {
public:
    std::shared_ptr<AssistantController> controller;
    std::function<void(int)> exitHandler;
};

AssistantScreen::AssistantScreen(std::shared_ptr<AssistantController> controller, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    d->controller = std::move(controller);
}
AssistantScreen::~AssistantScreen() = default;
void AssistantScreen::setExitHandler(std::function<void(int)> handler) {
    d->exitHandler = std::move(handler);
}

} // namespace hezhang

#include "shell/RootComponent.h"

#include "core/AssistantController.h"
#include "shell/AppFrame.h"

#include <QVBoxLayout>

namespace hezhang {

RootComponent::RootComponent(ExitRequest exitRequest, QWidget* parent)
    : RootComponent(AssistantController::create(), std::move(exitRequest), parent) {}

RootComponent::RootComponent(std::shared_ptr<AssistantController> controller,
                             ExitRequest exitRequest, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)) {
    setObjectName(QStringLiteral("root-component"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_frame = new AppFrame(m_controller, std::move(exitRequest), this);
    layout->addWidget(m_frame);
    // Started, not awaited: the first frame shows "initializing" while adb is prepared. The
    // task runs to its end on its own; the controller keeps itself alive meanwhile.
    (void)m_controller->initialize();
}

RootComponent::~RootComponent() {
    unmount();
}

void RootComponent::unmount() {
    if (m_unmounted) {
        return;
    }
    m_unmounted = true;
    m_controller->dispose();
}

} // namespace hezhang

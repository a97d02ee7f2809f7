#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace hezhang {

class AppFrame;
class AssistantController;

// The outermost component of the application: owns the one controller for as long as it lives,
// starts it up without waiting, and stops it once when it goes away.
class RootComponent : public QWidget {
    Q_OBJECT
public:
    // The exit request the screen's "完成并退出" ends in.
    using ExitRequest = std::function<void(int)>;

    explicit RootComponent(ExitRequest exitRequest, QWidget* parent = nullptr);
    // With a controller made elsewhere (tests drive one over a fake phone link).
    RootComponent(std::shared_ptr<AssistantController> controller, ExitRequest exitRequest,
                  QWidget* parent = nullptr);
    ~RootComponent() override;

    const std::shared_ptr<AssistantController>& controller() const { return m_controller; }
    AppFrame* frame() const { return m_frame; }

    // Removal: the controller stops for good. Runs once; the destructor calls it too.
    void unmount();

private:
    std::shared_ptr<AssistantController> m_controller;
    AppFrame* m_frame = nullptr;
    bool m_unmounted = false;
};

} // namespace hezhang

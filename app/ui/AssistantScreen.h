#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace hezhang {

class AssistantController;

// The one screen: flow rail, header and the stage body, bound to the controller.
class AssistantScreen : public QWidget {
    Q_OBJECT
public:
    explicit AssistantScreen(std::shared_ptr<AssistantController> controller,
                             QWidget* parent = nullptr);
    ~AssistantScreen() override;

    // Called by "完成并退出"; the shell routes it to the engine's exit request.
    void setExitHandler(std::function<void(int)> handler);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace hezhang

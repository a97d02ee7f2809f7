#pragma once

#include "StartFailure.h"
#include "Win32Window.h"

#include "hezhang/engine.h"

#include <string>
#include <vector>

namespace hezhang::host {

// What the engine is started with: the data folder (application library, ICU data, assets) and
// the entry point's arguments, already UTF-8.
struct EngineProject {
    std::wstring dataDirectory;
    std::vector<std::string> arguments;
};

// The assistant's top-level window: hosts the engine's view in its client area and offers every
// message to the engine first.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Why the last open() failed.
    StartFailure startFailure() const { return m_failure; }

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onOpened() override;
    void onClosing() override;

private:
    void destroyController();

    EngineProject m_project;
    HezhangViewControllerRef m_controller = nullptr;
    StartFailure m_failure = StartFailure::windowNotCreated;
};

} // namespace hezhang::host

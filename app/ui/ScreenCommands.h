#pragma once

#include "adb/AdbDevice.h"

#include <functional>

class QWidget;

namespace hezhang {

// What the screen's controls can do. The controller's operations are started and not awaited;
// the other entries open dialogs, copy the log or exit.
struct ScreenCommands {
    std::function<void()> initialize;
    std::function<void()> detect;
    std::function<void(const AdbDevice&)> selectDevice;
    std::function<void()> startRepair;
    // Asks for confirmation first; revokes only when confirmed.
    std::function<void()> startRevoke;
    std::function<void()> openTutorial;
    // The wireless sheet (a new session); offered only where wireless debugging is available.
    std::function<void()> openWireless;
    std::function<void()> openDiagnosticLog;
    // `source` is the control's panel: no toast when it has gone before the copy lands.
    std::function<void(QWidget* source)> copyDiagnosticLog;
    std::function<void()> exitApplication;
    // True while a dialog of the screen is open: the key bindings rest meanwhile.
    std::function<bool()> dialogOpen;
};

} // namespace hezhang

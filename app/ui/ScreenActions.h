#pragma once

#include <memory>

class QWidget;

namespace hezhang {

class AssistantController;

// The dialogs and flows that the screen's panels and rail open. `screen` is the
// AssistantScreen (the window's content); dialogs are centred over it on a dimmed barrier.

// Opens DiagnosticLogDialog; it follows the controller while open.
void openDiagnosticLog(QWidget* screen, std::shared_ptr<AssistantController> controller);
// Opens the connection tutorial sheet; its initial brand follows the inspected phone.
void openTutorialSheet(QWidget* screen, std::shared_ptr<AssistantController> controller);
// Copies the diagnostic text to the clipboard; the toast shows only while `source` is alive.
void copyDiagnosticLog(QWidget* source, const AssistantController& controller);
// Shows RevokeConfirmation; calls controller->revoke() (not awaited) when confirmed.
void startRevokeFlow(QWidget* screen, std::shared_ptr<AssistantController> controller);
// True while a modal dialog or alert of the screen is open (key bindings are suspended).
bool hasOpenDialog(QWidget* screen);

} // namespace hezhang

// Placeholders until the dialogs land; replaced by their real implementations.
#include "ui/ScreenActions.h"

namespace hezhang {

void openDiagnosticLog(QWidget*, std::shared_ptr<AssistantController>) {}
void openTutorialSheet(QWidget*, std::shared_ptr<AssistantController>) {}
void copyDiagnosticLog(QWidget*, const AssistantController&) {}
void startRevokeFlow(QWidget*, std::shared_ptr<AssistantController>) {}
bool hasOpenDialog(QWidget*) {
    return false;
}

} // namespace hezhang

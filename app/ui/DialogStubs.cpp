// Placeholders until the dialogs land; replaced by their real implementations.
#include "design/LogView.h"
#include "ui/ScreenActions.h"

#include <QVBoxLayout>

namespace hezhang {

void openDiagnosticLog(QWidget*, std::shared_ptr<AssistantController>) {}
void openTutorialSheet(QWidget*, std::shared_ptr<AssistantController>) {}
void copyDiagnosticLog(QWidget*, const AssistantController&) {}
void startRevokeFlow(QWidget*, std::shared_ptr<AssistantController>) {}
bool hasOpenDialog(QWidget*) {
    return false;
}

class LogView::Impl {
public:
    QString text;
    int maximum = 0;
};
LogView::LogView(int maximumHeight, QWidget* parent) : QWidget(parent), d(new Impl) {
    d->maximum = maximumHeight;
}
void LogView::setText(const QString& text) {
    d->text = text;
}
QString LogView::text() const {
    return d->text;
}
void LogView::setMaximumViewHeight(int maximumHeight) {
    d->maximum = maximumHeight;
}
QSize LogView::sizeHint() const {
    return {200, 40};
}
int LogView::heightForWidth(int) const {
    return 40;
}

} // namespace hezhang

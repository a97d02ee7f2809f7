// Placeholder until the real view lands.
#include "design/LogView.h"

namespace hezhang {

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

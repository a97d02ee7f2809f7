#include "ui/RevokeConfirmation.h"

#include "core/AssistantController.h"
#include "design/Palette.h"
#include "ui/ScreenActions.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

namespace hezhang {

namespace {

// Wider than this, the message wraps.
constexpr int kMessageWidthLimit = 360;

// The toolkit sizes the alert by its buttons and breaks the message wherever the width ends,
// which left a single character on the last line. The message gets the width it needs on one
// line, or, when longer than the limit, lines of even length: never a lone character.
void fitMessage(QMessageBox* alert) {
    auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (label == nullptr) {
        return;
    }
    const QFontMetrics metrics(label->font());
    const int full = metrics.horizontalAdvance(label->text());
    const int lines = qMax(1, int(std::ceil(double(full) / kMessageWidthLimit)));
    // A character's width of slack, so the even break is not pushed onto another line.
    label->setMinimumWidth(int(std::ceil(double(full) / lines)) +
                           (lines > 1 ? metrics.height() : 1));
}

// Measures when the alert shows, in the font it shows with, before the alert sizes itself.
class MessageFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            fitMessage(static_cast<QMessageBox*>(watched));
        }
        return false;
    }
};

} // namespace

QMessageBox* createRevokeConfirmation(QWidget* parent, std::function<void()> onConfirm) {
    const QString title = QStringLiteral("撤销修复能力？");
    auto* alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("revoke-confirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::NoIcon);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(QStringLiteral("撤销后，禾账将不能自动恢复异常关闭的无障碍服务。"));
    alert->installEventFilter(new MessageFitter(alert));
    QPushButton* cancel = alert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    QPushButton* confirm =
        alert->addButton(QStringLiteral("确认撤销"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm-revoke"));
    alert->setDefaultButton(cancel);
    // Escape and the title bar's close button answer no.
    alert->setEscapeButton(cancel);
    if (auto* buttons = alert->findChild<QDialogButtonBox*>()) {
        // "取消" first, then the destructive action, on every platform. The destructive one
        // in the red that reads on the alert's own background, which the toolkit chooses.
        const bool darkAlert = alert->palette().color(QPalette::Window).lightnessF() < 0.5;
        const QColor red = (darkAlert ? Palette::dark() : Palette::light()).red;
        buttons->setStyleSheet(QStringLiteral("QDialogButtonBox { button-layout: 4; }"
                                              "QPushButton#confirm-revoke { color: %1; }")
                                   .arg(red.name(QColor::HexRgb)));
    }
    QObject::connect(alert, &QMessageBox::finished, alert,
                     [alert, confirm, onConfirm = std::move(onConfirm)] {
                         if (alert->clickedButton() == confirm && onConfirm) {
                             onConfirm();
                         }
                     });
    return alert;
}

void startRevokeFlow(QWidget* screen, std::shared_ptr<AssistantController> controller) {
    if (screen == nullptr || controller == nullptr || hasOpenDialog(screen)) {
        return;
    }
    QMessageBox* alert = createRevokeConfirmation(screen, [controller] {
        // Started, not awaited: the controller moves through its own stages.
        controller->revoke();
    });
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

} // namespace hezhang

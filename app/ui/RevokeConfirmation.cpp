#include "ui/RevokeConfirmation.h"

#include "core/AssistantController.h"
#include "design/Palette.h"
#include "ui/ScreenActions.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace hezhang {

QMessageBox* createRevokeConfirmation(QWidget* parent, std::function<void()> onConfirm) {
    const QString title = QStringLiteral("撤销修复能力？");
    auto* alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("revoke-confirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::NoIcon);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(QStringLiteral("撤销后，禾账将不能自动恢复异常关闭的无障碍服务。"));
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

#include "core/AssistantController.h"
#include "design/Palette.h"
#include "ui/ScreenActions.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace hezhang {

namespace {
QString kTitle() {
    return QStringLiteral("撤销修复能力？");
}
} // namespace

void startRevokeFlow(QWidget* screen, std::shared_ptr<AssistantController> controller) {
    if (screen == nullptr || controller == nullptr) {
        return;
    }
    auto* alert = new QMessageBox(screen);
    alert->setObjectName(QStringLiteral("revoke-confirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::NoIcon);
    alert->setWindowTitle(kTitle());
    alert->setText(kTitle());
    alert->setInformativeText(QStringLiteral("撤销后，禾账将不能自动恢复异常关闭的无障碍服务。"));
    QPushButton* cancel = alert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    QPushButton* confirm =
        alert->addButton(QStringLiteral("确认撤销"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm-revoke"));
    alert->setDefaultButton(cancel);
    // Escape and the title bar's close button answer no.
    alert->setEscapeButton(cancel);
    if (auto* buttons = alert->findChild<QDialogButtonBox*>()) {
        // "取消" first, then the destructive action, on every platform; the destructive one in
        // red.
        buttons->setStyleSheet(QStringLiteral("QDialogButtonBox { button-layout: 4; }"
                                              "QPushButton#confirm-revoke { color: %1; }")
                                   .arg(currentPalette().red.name(QColor::HexRgb)));
    }
    alert->setWindowModality(Qt::WindowModal);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, confirm, controller] {
        if (alert->clickedButton() == confirm) {
            // Started, not awaited: the controller moves through its own stages.
            controller->revoke();
        }
    });
    alert->open();
}

} // namespace hezhang

#include "ui/DiagnosticLogDialog.h"

#include "core/AssistantController.h"
#include "design/HezhangButton.h"
#include "design/LogView.h"
#include "design/ModalHost.h"
#include "design/Overlay.h"
#include "design/Sheet.h"
#include "ui/ScreenActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace hezhang {

namespace {
constexpr int kLogMarginX = 20;
constexpr int kLogMarginY = 16;
constexpr int kLogMinimum = 120;
} // namespace

DiagnosticLogDialog::DiagnosticLogDialog(std::shared_ptr<AssistantController> controller,
                                         QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)),
      m_header(new SheetHeader(
          QStringLiteral("诊断日志"),
          QStringLiteral("反馈问题时，复制下面的内容发给我们。已隐藏设备序列号和电脑用户名。"),
          [this] {
              if (ModalHost* host = ModalHost::enclosing(this)) {
                  host->close();
              }
          })),
      m_log(new LogView(logMaximumFor(660))),
      m_copy(new HezhangButton(QStringLiteral("复制诊断日志"))) {
    setObjectName(QStringLiteral("diagnostic-log-dialog"));
    setAccessibleName(QStringLiteral("诊断日志"));
    m_copy->setIcon(Glyph::copy);
    m_copy->setAccessibilityLabel(QStringLiteral("复制诊断日志"));
    showLog();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(kLogMarginX, kLogMarginY, kLogMarginX, kLogMarginY);
    body->addWidget(m_log);
    column->addLayout(body);
    column->addWidget(new SheetFooter(nullptr, {m_copy}));

    // New lines show with the controller's next change notification.
    m_observer = m_controller->addObserver([this] { showLog(); });
}

void DiagnosticLogDialog::showLog() {
    const QString text = m_controller->diagnosticText();
    m_log->setText(text);
    // An empty log has nothing to copy.
    m_copy->setOnPressed(text.isEmpty() ? HezhangButton::Action()
                                        : [this] { copyDiagnosticLog(this, *m_controller); });
}

DiagnosticLogDialog::~DiagnosticLogDialog() {
    m_controller->removeObserver(m_observer);
}

int DiagnosticLogDialog::widthFor(int windowWidth) {
    return qBound(320, windowWidth - 48, 560);
}

int DiagnosticLogDialog::logMaximumFor(int windowHeight) {
    return qBound(kLogMinimum, windowHeight - 220, 320);
}

QSize DiagnosticLogDialog::sizeFor(QSize window) {
    const int width = widthFor(window.width());
    const auto heightWithLog = [this, width](int logMaximum) {
        m_log->setMaximumViewHeight(logMaximum);
        // Every level caches its height for a width, the log's own row too.
        const auto layouts = findChildren<QLayout*>();
        for (QLayout* level : layouts) {
            level->invalidate();
        }
        // The frame's outline takes one pixel on each side.
        return heightForWidth(width - 2) + 2;
    };
    int logMaximum = logMaximumFor(window.height());
    int height = heightWithLog(logMaximum);
    // Grown downwards from where it opened, the log stops where the room ends and scrolls. (The
    // rest of the dialog may wrap differently at another log height: measure again.)
    const ModalHost* host = ModalHost::enclosing(this);
    for (int pass = 0;
         pass < 3 && host != nullptr && height > host->heightLimit() && logMaximum > kLogMinimum;
         ++pass) {
        logMaximum = qMax(kLogMinimum, logMaximum - (height - host->heightLimit()));
        height = heightWithLog(logMaximum);
    }
    return QSize(width, height);
}

void openDiagnosticLog(QWidget* screen, std::shared_ptr<AssistantController> controller) {
    if (screen == nullptr || controller == nullptr) {
        return;
    }
    auto* dialog = new DiagnosticLogDialog(std::move(controller));
    QPointer<DiagnosticLogDialog> guard(dialog);
    ModalHost::open(screen, dialog,
                    [guard](QSize window) { return guard ? guard->sizeFor(window) : QSize(); });
}

void copyDiagnosticLog(QWidget* source, const AssistantController& controller) {
    // The text of this moment; an empty log copies as empty text, never as the placeholder.
    const QString text = controller.diagnosticText();
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    // Confirm on the next turn of the event loop, and only if the control that asked is still
    // on screen.
    QPointer<QWidget> guard(source);
    QTimer::singleShot(0, QCoreApplication::instance(), [guard] {
        if (guard != nullptr && guard->isVisible()) {
            CopiedToast::showIn(guard); // the layer of the view it is in
        }
    });
}

bool hasOpenDialog(QWidget* screen) {
    if (screen == nullptr) {
        return false;
    }
    if (ModalHost::isOpenOn(screen)) {
        return true;
    }
    const auto alerts = screen->findChildren<QMessageBox*>();
    return std::any_of(alerts.begin(), alerts.end(),
                       [](const QMessageBox* alert) { return alert->isVisible(); });
}

} // namespace hezhang

#pragma once

#include <QWidget>

#include <memory>

namespace hezhang {

class AssistantController;
class HezhangButton;
class LogView;
class SheetHeader;

// The modal dialog with the whole diagnostic log and the button that copies it (disabled while
// the log is empty). It follows the controller while it is open.
class DiagnosticLogDialog : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticLogDialog(std::shared_ptr<AssistantController> controller,
                                 QWidget* parent = nullptr);
    ~DiagnosticLogDialog() override;

    // Window width minus 48, kept within 320..560.
    static int widthFor(int windowWidth);
    // Window height minus 220, kept within 120..320.
    static int logMaximumFor(int windowHeight);
    // The frame's size in a window of `window`; also sets the log's maximum height (lower,
    // though not below 120, when the dialog has less room below its top edge).
    QSize sizeFor(QSize window);

    SheetHeader* header() const { return m_header; }
    LogView* logView() const { return m_log; }
    HezhangButton* copyButton() const { return m_copy; }

private:
    void showLog();

    std::shared_ptr<AssistantController> m_controller;
    int m_observer = 0;
    SheetHeader* m_header;
    LogView* m_log;
    HezhangButton* m_copy;
};

} // namespace hezhang

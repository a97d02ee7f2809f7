#pragma once

#include <functional>

class QMessageBox;
class QWidget;

namespace hezhang {

// The toolkit's standard alert asking "撤销修复能力？": "取消" first, then "确认撤销" in the
// destructive style. `onConfirm` runs only when "确认撤销" answers it; Escape, the close
// button and "取消" answer no. The alert is not shown yet and deletes itself once closed.
QMessageBox* createRevokeConfirmation(QWidget* parent, std::function<void()> onConfirm);

} // namespace hezhang

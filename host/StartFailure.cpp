/*
 * Turns a failure value into the Chinese text for the user: a title, one sentence of reason, and
 * the request to install again.
 */
#include "StartFailure.h"

namespace hezhang::host {

std::string startFailureTitle() {
    return "禾账 Ridi 助手无法启动";
}

std::string startFailureReason(StartFailure failure, std::string_view file) {
    const std::string name(file);
    switch (failure) {
    case StartFailure::windowNotCreated:
        return "程序窗口无法创建。";
    case StartFailure::appLibraryMissing:
        return "缺少程序文件 " + name + "。";
    case StartFailure::appLibraryUnusable:
        return "程序文件 " + name + " 已损坏，或它需要的其他文件缺失。";
    case StartFailure::platformPluginMissing:
        return "显示组件 " + name + " 缺失或已损坏。";
    case StartFailure::viewNotCreated:
        return "程序界面无法创建。";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can point
    // out an enumerator without a case.
    return "程序无法运行。";
}

std::string startFailureText(StartFailure failure, std::string_view file) {
    return startFailureTitle() + "\n\n" + startFailureReason(failure, file) + "\n\n请重新安装。";
}

} // namespace hezhang::host

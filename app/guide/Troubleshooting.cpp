/*
 * Chooses the Chinese help texts shown when a phone is not found or a repair fails.
 * brandPermissionHint maps brand and system build to an optional hint, and failureChecklist
 * combines an error code with that hint and the name of the program holding the phone link. Fixed
 * texts are function-local statics, built on first use and returned by reference; texts that
 * depend on the input are built for each call.
 */
#include "guide/Troubleshooting.h"

#include "adb/PhoneInspection.h"

#include <algorithm>

namespace hezhang {

namespace {

// The failure panel's primary button is "重新检测"; the steps name it.
const QString& reconnectAndRepairStep() {
    // Shared by the brand hints as the step that leads back to the repair. The quoted button name
    // has to stay equal to the one on the panel.
    static const QString step = QStringLiteral("拔掉数据线重新连接，然后点击“重新检测”");
    return step;
}

const QString& recheckAndRepairStep() {
    static const QString step = QStringLiteral("点击“重新检测”，然后点击“开始修复”");
    return step;
}

const BrandPermissionHint& xiaomiHint() {
    static const BrandPermissionHint hint{
        QStringLiteral("“USB 调试（安全设置）”"),
        QStringLiteral("小米手机需要额外打开“USB 调试（安全设置）”，打开后再试一次即可。"),
        {
            QStringLiteral("进入“设置 → 更多设置 → 开发者选项”"),
            QStringLiteral("打开“USB 调试（安全设置）”，如提示登录小米账号请按提示完成"),
            reconnectAndRepairStep(),
        },
    };
    return hint;
}

const BrandPermissionHint& oppoHint() {
    static const BrandPermissionHint hint{
        QStringLiteral("“禁止权限监控”"),
        QStringLiteral("OPPO / 一加手机需要额外打开“禁止权限监控”，打开后再试一次即可。"),
        {
            QStringLiteral("进入“设置 → 其他设置（或系统设置）→ 开发者选项”"),
            QStringLiteral("打开“禁止权限监控”；找不到时，先把系统语言切换为 English，"
                           "再打开“Disable system optimization”"),
            reconnectAndRepairStep(),
        },
    };
    return hint;
}

// From ColorOS 16 the switch exists only under its English name.
BrandPermissionHint colorOsHint(const QString& romLabel) {
    // Returned by value because the message starts with the system's name and version. The last
    // step undoes the language change made in the first, so it has to stay after the repair.
    return {
        QStringLiteral("“Disable system optimization”"),
        romLabel +
            QStringLiteral(" 隐藏了授权所需的开关，需要先把系统语言切换为 English 才能找到。"),
        {
            QStringLiteral("在手机设置中把系统语言切换为 English"),
            QStringLiteral(
                "进入开发者选项（Developer options），打开“Disable system optimization”"),
            reconnectAndRepairStep(),
            QStringLiteral("修复完成后，可以把系统语言改回中文"),
        },
    };
}

QString romLabel(const RomInfo& rom) {
    // Gives "ColorOS 16" when the major version is known and only "ColorOS" when it is not.
    return rom.majorVersion ? rom.name + QLatin1Char(' ') + QString::number(*rom.majorVersion)
                            : rom.name;
}

} // namespace

const QStringList& tutorialHelpList() {
    static const QStringList items{
        QStringLiteral("确认数据线支持传输数据"),
        QStringLiteral("重新插拔数据线，并更换电脑 USB 接口"),
        QStringLiteral("手机出现询问时，勾选“始终允许”并点击“允许”"),
        QStringLiteral("在设备管理器中确认手机驱动没有黄色感叹号"),
    };
    return items;
}

const QStringList& noPhoneHelpList() {
    static const QStringList items{
        QStringLiteral("确认数据线支持传输数据，而不仅是充电"),
        QStringLiteral("在手机通知栏中，将 USB 用途改为“传输文件”"),
        QStringLiteral("重新插拔数据线，或更换电脑上的 USB 接口"),
    };
    return items;
}

std::optional<BrandPermissionHint> brandPermissionHint(PhoneBrand brand,
                                                       const std::optional<RomInfo>& rom) {
    // Without a default case the compiler can warn when a new brand is added and not handled here.
    switch (brand) {
    case PhoneBrand::xiaomi:
        return xiaomiHint();
    case PhoneBrand::oppo: {
        // OnePlus and realme arrive here too; an unrecognised system gets the classic advice.
        if (!rom || rom->name != QLatin1String("ColorOS")) {
            return oppoHint();
        }
        // An absent version counts as 0 and so gets the classic advice. ColorOS 15 still does too;
        // 16 is the first to get colorOsHint, which therefore always receives a label with a
        // number.
        if (rom->majorVersion.value_or(0) <= 15) {
            return oppoHint();
        }
        return colorOsHint(romLabel(*rom));
    }
    case PhoneBrand::vivo:
    case PhoneBrand::huawei:
    case PhoneBrand::honor:
    case PhoneBrand::samsung:
    case PhoneBrand::other:
        break;
    }
    return std::nullopt;
}

const QString& usbPermissionHelp() {
    // The rules let the user at the screen open the phone once it is plugged in again; the
    // group covers the other sessions and takes a new login.
    static const QString text = QStringLiteral(
        "请在终端中安装提供 udev 规则的软件包 android-sdk-platform-tools-common，然后拔下数据线"
        "重新连接。如果仍然没有权限，再把当前用户加入 plugdev 用户组，注销并重新登录后再连接。");
    return text;
}

const QStringList& usbPermissionCommands() {
    // Same order as in usbPermissionHelp: the package first, the group only if that was not
    // enough. The -a keeps the user's other groups, which -G alone would replace, and $USER is
    // filled in by the shell.
    static const QStringList commands{
        QStringLiteral("sudo apt install android-sdk-platform-tools-common"),
        QStringLiteral("sudo usermod -aG plugdev $USER"),
    };
    return commands;
}

QString programFileName(const QString& path) {
    // lastIndexOf gives -1 when a slash is absent, so the larger index is the last separator of
    // either kind. For "C:\Tool\tool.exe" that is 7 and the name starts at 8; without a separator
    // the cut is -1 and the whole text stays. A path ending in a slash gives an empty name.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1).trimmed();
}

QStringList failureChecklist(std::optional<AssistantErrorCode> code,
                             const std::optional<BrandPermissionHint>& hint,
                             const QString& holderFileName) {
    // A missing code takes the same path as unknown and ends at the general advice below the
    // switch.
    switch (code.value_or(AssistantErrorCode::unknown)) {
    case AssistantErrorCode::adbUnavailable:
    case AssistantErrorCode::adbServerFailed: {
        // "重新检测" starts the phone link again; restarting the assistant is the last resort.
        QStringList steps;
        // Only a failed server with a known holder names the program to quit, which gives four
        // steps. An unavailable adb or an empty name gets the general wording and three steps.
        if (code == AssistantErrorCode::adbServerFailed && !holderFileName.isEmpty()) {
            steps.append(QStringLiteral("退出 ") + holderFileName +
                         QStringLiteral(" 或它所属的手机软件"));
            steps.append(QStringLiteral("点击“重新检测”"));
        } else {
            steps.append(QStringLiteral("退出其他手机软件后点击“重新检测”"));
        }
        steps.append(QStringLiteral("如果还是不行，关闭并重新打开禾账 Ridi 助手"));
        steps.append(QStringLiteral("如果仍然失败，请复制下方诊断日志联系我们"));
        return steps;
    }
    case AssistantErrorCode::grantRejected:
        // The hint's steps replace the general ones completely, so they must be a full list that
        // ends with trying again.
        if (hint) {
            return hint->steps;
        }
        return {
            QStringLiteral("确认开发者选项中的 USB 调试仍然开启"),
            QStringLiteral("保持手机解锁，并在手机上允许这台电脑调试"),
            recheckAndRepairStep(),
        };
    case AssistantErrorCode::verificationFailed: {
        QStringList steps{QStringLiteral("保持手机解锁和数据线连接")};
        if (hint) {
            // The setting already carries its quotation marks, so none are added. The step sits
            // before the recheck, since the switch has to be on by then: three steps with a hint,
            // two without.
            steps.append(QStringLiteral("确认") + hint->setting + QStringLiteral("仍然开启"));
        }
        steps.append(recheckAndRepairStep());
        return steps;
    }
    case AssistantErrorCode::timeout:
    case AssistantErrorCode::transportLost:
        return {
            QStringLiteral("保持手机解锁，重新插拔数据线"),
            QStringLiteral("确认 USB 用途仍为“传输文件”"),
            QStringLiteral("确认开发者选项中的 USB 调试仍然开启"),
        };
    case AssistantErrorCode::packageMissing:
        return {
            QStringLiteral("确认手机上已经安装禾账"),
            QStringLiteral("安装完成后重新检测"),
        };
    case AssistantErrorCode::permissionNotDeclared:
        // The version number comes from minimumVersionText(), so this text needs no edit when the
        // minimum changes.
        return {
            QStringLiteral("将禾账更新到 ") + minimumVersionText() + QStringLiteral(" 或更高版本"),
            QStringLiteral("更新完成后重新检测"),
        };
    case AssistantErrorCode::unknown:
        break;
    }
    return {
        QStringLiteral("保持手机解锁，并确认数据线连接正常"),
        QStringLiteral("点击“重新检测”；如果仍然失败，请复制下方诊断日志联系我们"),
    };
}

} // namespace hezhang

/*
 * Supplies the Chinese instructions for turning on developer mode, USB debugging and wireless
 * debugging on each phone brand. The USB guides are fixed data: a builder fills one table, which
 * is kept for the life of the process and handed out by reference, either whole or one brand at a
 * time. The wireless steps stand apart from that table: they are put together on each call from a
 * menu path chosen by brand and wording common to all brands. A new brand therefore needs both a
 * table entry and a menu path.
 */
#include "guide/BrandGuide.h"

namespace hezhang {

namespace {

// Huawei and Honor share one menu structure; only their system names and notes differ.
QStringList huaweiDeveloperSteps() {
    return {
        QStringLiteral("打开“设置 → 关于手机”。"),
        QStringLiteral("连续点击“版本号”约 7 次。"),
        QStringLiteral("按提示输入锁屏密码。"),
    };
}

// The menu is called “开发人员选项” here, while the other brands' steps say “开发者选项”. Honor's note and
// the wireless path for these two brands use the same word, so change them together.
QStringList huaweiDebuggingSteps() {
    return {
        QStringLiteral("进入“系统和更新 → 开发人员选项”。"),
        QStringLiteral("打开“USB 调试”。"),
        QStringLiteral("如果有“仅充电模式下允许 ADB 调试”，建议一并打开。"),
    };
}

// The entry for `other` must stay last, because guideFor() falls back to the last element. The
// size must match the number of entries: with a larger size the tail would be filled with blank
// guides, and the fallback would return one of those.
std::array<BrandGuide, 7> makeBrandGuides() {
    // The outer braces belong to std::array, the inner ones to the array it wraps. Fields are
    // filled by position, and the developer and debugging steps have the same type, so swapping
    // the two lists would still compile.
    return {{
        {
            PhoneBrand::xiaomi,
            QStringLiteral("小米 / 红米"),
            QStringLiteral("MIUI / HyperOS"),
            {
                QStringLiteral("打开“设置 → 我的设备 → 全部参数与信息”。"),
                QStringLiteral("连续点击“MIUI 版本”或“OS 版本”约 7 次。"),
                QStringLiteral("看到“您现在处于开发者模式”的提示。"),
            },
            {
                QStringLiteral("进入“设置 → 更多设置 → 开发者选项”。"),
                QStringLiteral("确认“开启开发者选项”已经打开。"),
                QStringLiteral("打开“USB 调试”与“USB 调试（安全设置）”。"),
            },
            QStringLiteral("“USB 调试（安全设置）”必须打开，否则最后一步可能无法完成。"),
        },
        {
            PhoneBrand::oppo,
            QStringLiteral("OPPO / 一加"),
            QStringLiteral("ColorOS"),
            {
                QStringLiteral("打开“设置 → 关于本机”。"),
                QStringLiteral("进入“版本信息”，连续点击“版本号”约 7 次。"),
                QStringLiteral("按提示输入锁屏密码。"),
            },
            {
                QStringLiteral("进入“其他设置（或系统设置）→ 开发者选项”。"),
                QStringLiteral("打开“USB 调试”。"),
                QStringLiteral("打开“禁止权限监控”。"),
                QStringLiteral("连接电脑后，在手机上勾选“一律允许”并点击允许。"),
            },
            QStringLiteral("ColorOS 16 及以上隐藏了“禁止权限监控”：先把系统语言切换为 English，"
                           "再进入开发者选项打开“Disable system optimization”。"),
        },
        {
            PhoneBrand::vivo,
            QStringLiteral("vivo"),
            QStringLiteral("OriginOS"),
            {
                QStringLiteral("打开“设置 → 关于手机 → 版本信息”。"),
                QStringLiteral("连续点击“软件版本号”约 7 次。"),
                QStringLiteral("部分机型的入口位于“更多设置 → 关于手机”。"),
            },
            {
                QStringLiteral("进入“系统管理（或系统管理与升级）→ 开发者选项”。"),
                QStringLiteral("打开“USB 调试”。"),
                QStringLiteral("连接电脑后，将 USB 用途切换为“传输文件”，并在手机上允许调试。"),
            },
            QStringLiteral("如果没有看到授权询问，请重新插拔数据线并保持手机解锁。"),
        },
        {
            PhoneBrand::huawei,
            QStringLiteral("华为"),
            QStringLiteral("HarmonyOS / EMUI"),
            huaweiDeveloperSteps(),
            huaweiDebuggingSteps(),
            QStringLiteral("不同 HarmonyOS 版本的入口名称可能略有不同。"),
        },
        {
            PhoneBrand::honor,
            QStringLiteral("荣耀"),
            QStringLiteral("MagicOS"),
            huaweiDeveloperSteps(),
            huaweiDebuggingSteps(),
            QStringLiteral("找不到入口时，可以在设置顶部搜索“开发人员选项”。"),
        },
        {
            PhoneBrand::samsung,
            QStringLiteral("三星"),
            QStringLiteral("One UI"),
            {
                QStringLiteral("打开“设置 → 关于手机 → 软件信息”。"),
                QStringLiteral("连续点击“编译编号”约 7 次。"),
                QStringLiteral("按提示输入锁屏密码。"),
            },
            {
                QStringLiteral("返回设置，进入底部新出现的“开发者选项”。"),
                QStringLiteral("打开“USB 调试”。"),
                QStringLiteral("连接电脑后，将 USB 用途切换为“传输文件”，并在手机上允许调试。"),
            },
            QStringLiteral("开发者选项通常会出现在设置页面底部。"),
        },
        {
            PhoneBrand::other,
            QStringLiteral("其他品牌"),
            QStringLiteral("Android"),
            {
                QStringLiteral("打开“设置 → 关于手机”。"),
                QStringLiteral("连续点击“版本号”约 7 次。"),
                QStringLiteral("看到开发者模式已开启的提示。"),
            },
            {
                QStringLiteral("返回设置，搜索并进入“开发者选项”。"),
                QStringLiteral("打开“USB 调试”。"),
                QStringLiteral("连接电脑后，在手机上允许调试。"),
            },
            QStringLiteral("菜单名称可能不同，可以直接在设置中搜索“USB 调试”。"),
        },
    }};
}

} // namespace

const std::array<BrandGuide, 7>& brandGuides() {
    // Built on the first call and never changed afterwards, so references to the table or to a
    // guide in it stay valid until the program exits. C++ makes this initialization happen once
    // even when several threads call at the same time.
    static const std::array<BrandGuide, 7> guides = makeBrandGuides();
    return guides;
}

QStringList wirelessDebuggingSteps(PhoneBrand brand) {
    // Stays empty unless a case below sets it. The switch has no default, which lets a compiler
    // with switch warnings enabled report a brand that has no case.
    QString path;
    switch (brand) {
    case PhoneBrand::xiaomi:
        path = QStringLiteral("设置 → 更多设置 → 开发者选项 → 无线调试");
        break;
    case PhoneBrand::oppo:
        path = QStringLiteral("设置 → 系统设置（或其他设置）→ 开发者选项 → 无线调试");
        break;
    case PhoneBrand::vivo:
        path = QStringLiteral("设置 → 系统管理 → 开发者选项 → 无线调试");
        break;
    case PhoneBrand::huawei:
    case PhoneBrand::honor:
        path = QStringLiteral("设置 → 系统和更新 → 开发人员选项 → 无线调试");
        break;
    case PhoneBrand::samsung:
    case PhoneBrand::other:
        path = QStringLiteral("设置 → 开发者选项 → 无线调试");
        break;
    }
    // Only the third step depends on the brand. For samsung it reads “进入“设置 → 开发者选项 →
    // 无线调试”，打开“无线调试”。”, with the quotation marks around the path added here and not stored in it.
    return {
        QStringLiteral("没有数据线或驱动时可用，需要 Android 11 及以上。"),
        QStringLiteral("手机和电脑连接同一个 Wi-Fi。"),
        QStringLiteral("进入“") + path + QStringLiteral("”，打开“无线调试”。"),
        QStringLiteral("在助手中点“改用无线连接”，按步骤扫码或输入配对码。"),
    };
}

const BrandGuide& guideFor(PhoneBrand brand) {
    // The lookup goes by the brand field, not by the enumeration's numeric value, so table order
    // is free apart from the last entry. Samsung, for example, is found at index 5, after five
    // entries that do not match.
    for (const BrandGuide& guide : brandGuides()) {
        if (guide.brand == brand) {
            return guide;
        }
    }
    // Only reachable with a value outside the enumeration; the generic guide is the safe answer.
    return brandGuides().back();
}

} // namespace hezhang

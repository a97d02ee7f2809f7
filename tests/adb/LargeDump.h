#pragma once

#include <QString>
#include <QStringList>

namespace hezhang::test {

// A package dump of about `targetChars`, built around a real one: the intent-resolver tables
// of a phone full of apps go before it, and the queries, dexopt and compiler sections of
// those apps after it, the two parts a busy phone makes long. None of the noise carries a
// version field, a "User N:" header before the real package, or the target permission.
inline QString largePackageDump(const QString& packageDump, qsizetype targetChars = 500 * 1024) {
    static const QStringList apps = {
        QStringLiteral("com.tencent.mm"),          QStringLiteral("com.eg.android.AlipayGphone"),
        QStringLiteral("com.taobao.taobao"),       QStringLiteral("com.ss.android.ugc.aweme"),
        QStringLiteral("com.sankuai.meituan"),     QStringLiteral("com.xunmeng.pinduoduo"),
        QStringLiteral("com.jingdong.app.mall"),   QStringLiteral("com.sina.weibo"),
        QStringLiteral("com.netease.cloudmusic"),  QStringLiteral("tv.danmaku.bili"),
        QStringLiteral("com.tencent.mobileqq"),    QStringLiteral("com.autonavi.minimap"),
        QStringLiteral("com.miui.securitycenter"), QStringLiteral("com.android.systemui"),
        QStringLiteral("com.baidu.searchbox"),     QStringLiteral("com.smile.gifmaker"),
    };
    const qsizetype half = targetChars / 2;

    QString before;
    before.reserve(half + 1024);
    before += QStringLiteral("Activity Resolver Table:\n  Full MIME Types:\n");
    for (int i = 0; before.size() < half; ++i) {
        const QString& app = apps.at(i % apps.size());
        const QString id = QString::number(0x1000000 + i * 7919, 16);
        before += QStringLiteral("      image/jpeg:\n        ") + id + QLatin1Char(' ') + app +
                  QStringLiteral("/.share.ShareImportActivity") + QString::number(i) +
                  QStringLiteral(" filter ") + id +
                  QStringLiteral("\n          Action: \"android.intent.action.SEND\"\n"
                                 "          Action: \"android.intent.action.SEND_MULTIPLE\"\n"
                                 "          Category: \"android.intent.category.DEFAULT\"\n"
                                 "          Type: \"image/jpeg\"\n"
                                 "          mPriority=0, mOrder=0, mHasStaticPartialTypes=true\n");
    }
    before += QLatin1Char('\n');

    QString after;
    after.reserve(targetChars - half + 1024);
    after += QStringLiteral("\nDexopt state:\n");
    for (int i = 0; after.size() < targetChars - half; ++i) {
        const QString& app = apps.at(i % apps.size());
        const QString dir = QStringLiteral("/data/app/~~q") + QString::number(i) +
                            QStringLiteral("w==/") + app + QStringLiteral("-Zk") +
                            QString::number(i * 31) + QStringLiteral("==");
        after += QStringLiteral("  [") + app + QStringLiteral("]\n    path: ") + dir +
                 QStringLiteral("/base.apk\n      arm64: [status=speed-profile] [reason=bg-dexopt] "
                                "[primary-abi]\n        [location is ") +
                 dir + QStringLiteral("/oat/arm64/base.odex]\n    used by other apps: []\n");
    }
    return before + packageDump + after;
}

} // namespace hezhang::test

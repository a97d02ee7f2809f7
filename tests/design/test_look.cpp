// Renders a few components and compares them with the committed reference pictures, so that an
// unintended change of the look fails. Set HEZHANG_UPDATE_REFERENCES=1 to write them anew.
#include "design/Appearance.h"
#include "design/Badges.h"
#include "design/GlyphTile.h"
#include "design/HezhangButton.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Notice.h"
#include "design/Preview.h"
#include "design/StageHeader.h"
#include "design/StatusIcon.h"
#include "design/Typography.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QtTest>
#include <QVBoxLayout>

#include <functional>

using namespace hezhang;

namespace {

// A channel may differ this much before the pixel counts as different (antialiasing).
constexpr int kChannelTolerance = 16;
// Share of different pixels allowed where text is drawn; pictures without text must match.
constexpr double kTextShare = 0.01;
// Counted in device pixels: in a picture of 100,000 pixels this lets 50 differ, where kTextShare
// would let 1,000 through.
constexpr double kShapeShare = 0.0005;

// The window background with the components on it.
class Canvas : public QWidget {
public:
    // The layout is parented to the canvas, so the canvas owns it, and the fixed margins and
    // spacing are part of every reference picture.
    explicit Canvas(bool horizontal) {
        // Both branches are cast to the common base because the conditional operator finds no
        // common type for the two derived pointers.
        QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                        : static_cast<QBoxLayout*>(new QVBoxLayout(this));
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
    }
    // addWidget() hands the widget to the canvas as its child, so deleting the canvas frees
    // everything a builder added. The cast holds because the constructor installs a QBoxLayout in
    // either direction.
    void add(QWidget* widget) { static_cast<QBoxLayout*>(layout())->addWidget(widget); }
    // Call this after the last add(): the stretch takes the spare width at the right, and a widget
    // added later would land behind it. On a vertical canvas the cast gives null and nothing
    // happens, which is why those builders leave the call out.
    void finish() {
        if (auto* box = qobject_cast<QHBoxLayout*>(layout())) {
            box->addStretch(1);
        }
    }

protected:
    // The palette is read at paint time, so the background follows the brightness that is in force
    // while rendering.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), currentPalette().background);
    }
};

// One picture to draw, before it is multiplied by the two themes. The name must also be a key in
// the builders map of matchesReference(), since a test row carries the name and not the function.
struct Case {
    QString name;
    int width;
    qreal ratio;
    double share;
    std::function<Canvas*()> build;
};

Canvas* buttons() {
    auto* canvas = new Canvas(true);
    auto* primary = new HezhangButton(QStringLiteral("开始修复"));
    primary->setShortcutHint(QStringLiteral("↵"));
    primary->setOnPressed([] {});
    auto* secondary =
        new HezhangButton(QStringLiteral("打开连接教程"), HezhangButtonVariant::secondary);
    secondary->setIcon(Glyph::book);
    secondary->setOnPressed([] {});
    // Unlike the two before it, this button gets no press handler.
    auto* disabled = new HezhangButton(QStringLiteral("重新检测"));
    canvas->add(primary);
    canvas->add(secondary);
    canvas->add(disabled);
    canvas->finish();
    return canvas;
}

// No text: these pictures must match almost exactly.
Canvas* statuses() {
    auto* canvas = new Canvas(true);
    for (HezhangStatus status :
         {HezhangStatus::done, HezhangStatus::current, HezhangStatus::pending, HezhangStatus::error,
          HezhangStatus::running}) {
        canvas->add(new StatusIcon(status));
    }
    for (HezhangTone tone : {HezhangTone::neutral, HezhangTone::green, HezhangTone::red}) {
        auto* tile = new GlyphTile(44, 22, 10);
        tile->setFill(toneTint(tone));
        // Fill and glyph take their colours from the same tone, so each tile shows a matching
        // pair.
        tile->setGlyph(Glyph::phone, toneForeground(tone));
        canvas->add(tile);
    }
    canvas->add(new Dot(&Palette::amber, 7));
    canvas->finish();
    return canvas;
}

// The first two notices leave the first text empty and the third sets it, so both forms are in one
// picture.
Canvas* notices() {
    auto* canvas = new Canvas(false);
    canvas->add(new Notice({}, QStringLiteral("请在手机应用商店或禾账官网更新禾账。"),
                           HezhangTone::neutral, Glyph::info));
    canvas->add(new Notice({}, QStringLiteral("完成前请不要拔掉数据线，也不要锁定手机"),
                           HezhangTone::amber, Glyph::warning));
    canvas->add(new Notice(QStringLiteral("接下来就交给禾账哦"),
                           QStringLiteral("现在可以断开手机，已经授予的权限不会受影响。"),
                           HezhangTone::green, Glyph::sparkle, true));
    return canvas;
}

Canvas* card() {
    auto* canvas = new Canvas(false);
    canvas->add(new StageHeader(Glyph::phone, HezhangTone::blue, false,
                                QStringLiteral("手机已连接，可以开始修复"),
                                QStringLiteral("通常几秒钟即可完成。")));
    auto* list = new ListCard;
    auto* first = new ListRow;
    first->setLabel(QStringLiteral("系统"));
    first->setContentText(QStringLiteral("Android 14 · HyperOS 1"));
    list->addChild(first);
    auto* second = new ListRow;
    second->setLabel(QStringLiteral("自动恢复"));
    second->setContentText(QStringLiteral("尚未开启"));
    second->setTrailing(new ToneBadge(QStringLiteral("待修复"), HezhangTone::neutral));
    list->addChild(second);
    canvas->add(list);
    // The canvas stacks its widgets vertically, so the badges need a holder with a row of its own;
    // the stretch at its end keeps them at the left.
    auto* badges = new QWidget;
    auto* line = new QHBoxLayout(badges);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new ToneBadge(QStringLiteral("满足要求"), HezhangTone::green, Glyph::check));
    line->addWidget(new ToneBadge(QStringLiteral("需要更新"), HezhangTone::amber));
    line->addWidget(new NumberBadge(2));
    line->addStretch(1);
    canvas->add(badges);
    canvas->add(new ProgressSteps({{QStringLiteral("检查禾账状态"), HezhangStatus::done},
                                   {QStringLiteral("写入修复授权"), HezhangStatus::pending}}));
    return canvas;
}

// With the variable unset the path would be relative to the working directory; initTestCase()
// stops the run before that can happen.
QString referenceDir() {
    const QString root = qEnvironmentVariable("HEZHANG_SOURCE_DIR");
    return QDir(root).filePath(QStringLiteral("tests/design/reference"));
}

} // namespace

class DesignLookTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here keeps Qt Test from running the comparisons, so a wrong environment is
    // reported once and not as a string of differing pictures.
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("HEZHANG_SOURCE_DIR"),
                 "HEZHANG_SOURCE_DIR must name the repository");
        // The references were drawn with this family; another one is a different picture.
        const QFontInfo info(text::base().font());
        // QFontInfo tells which family was really matched, so a silent fallback to another font is
        // caught too.
        QCOMPARE(info.family(), QStringLiteral("Noto Sans CJK SC"));
        // Without this the picture could depend on the moment at which an animation is caught.
        Appearance::instance().forceAnimationsEnabled(false);
    }

    // Appearance is one shared instance, so the forced values are handed back at the end.
    void cleanupTestCase() {
        Appearance::instance().forceBrightness(std::nullopt);
        Appearance::instance().forceAnimationsEnabled(std::nullopt);
    }

    void matchesReference_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("share");
        const QList<Case> cases{
            {QStringLiteral("buttons"), 420, 1.0, kTextShare, buttons},
            {QStringLiteral("buttons-2x"), 420, 2.0, kTextShare, buttons},
            {QStringLiteral("statuses"), 330, 2.0, kShapeShare, statuses},
            {QStringLiteral("notices"), 360, 1.0, kTextShare, notices},
            {QStringLiteral("card"), 440, 1.0, kTextShare, card},
        };
        for (const Case& c : cases) {
            for (Brightness b : {Brightness::light, Brightness::dark}) {
                const QString file = c.name + (b == Brightness::light ? QStringLiteral("-light")
                                                                      : QStringLiteral("-dark"));
                // The tag, such as "buttons-2x-dark", is also the file name of the reference, so
                // it has to stay unique and renaming a case means renaming its pictures.
                QTest::newRow(qPrintable(file))
                    << c.name << int(b) << c.width << c.ratio << c.share;
            }
        }
    }

    void matchesReference() {
        QFETCH(QString, name);
        QFETCH(int, brightness);
        QFETCH(int, width);
        QFETCH(qreal, ratio);
        QFETCH(double, share);
        const QMap<QString, std::function<Canvas*()>> builders{
            {QStringLiteral("buttons"), buttons},   {QStringLiteral("buttons-2x"), buttons},
            {QStringLiteral("statuses"), statuses}, {QStringLiteral("notices"), notices},
            {QStringLiteral("card"), card},
        };
        // The brightness is set before the builder runs, because builders may already ask for
        // colours: statuses() calls toneTint() while it puts the tiles together.
        Appearance::instance().forceBrightness(Brightness(brightness));
        // A name without an entry would yield an empty function, and calling that throws.
        std::unique_ptr<Canvas> canvas(builders.value(name)());
        const QImage actual =
            preview::render(canvas.get(), width, ratio).convertToFormat(QImage::Format_ARGB32);

        const QString file =
            QDir(referenceDir())
                .filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        // Only the exact value 1 switches to writing. The skip ends just the current row, so the
        // remaining pictures are still written, and nothing is compared in such a run.
        if (qEnvironmentVariable("HEZHANG_UPDATE_REFERENCES") == QStringLiteral("1")) {
            QDir().mkpath(referenceDir());
            QVERIFY(actual.save(file));
            QSKIP("reference written");
        }
        QImage expected(file);
        QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("missing reference ") + file));
        expected = expected.convertToFormat(QImage::Format_ARGB32);

        const QString failures = QDir::temp().filePath(QStringLiteral("hezhang-design-look"));
        // Saves the rendered picture under the row's tag and returns the directory, so that the
        // call can stand inside a failure message.
        auto keep = [&] {
            QDir().mkpath(failures);
            actual.save(QDir(failures).filePath(QString::fromLatin1(QTest::currentDataTag()) +
                                                QStringLiteral("-actual.png")));
            return failures;
        };
        // The sizes must agree before the loop below, which indexes the expected picture with the
        // bounds of the actual one.
        QVERIFY2(actual.size() == expected.size(),
                 qPrintable(QStringLiteral("size %1x%2, expected %3x%4; see %5")
                                .arg(actual.width())
                                .arg(actual.height())
                                .arg(expected.width())
                                .arg(expected.height())
                                .arg(keep())));
        qint64 different = 0;
        for (int y = 0; y < actual.height(); ++y) {
            // Reading a row as QRgb is valid because both pictures were converted to
            // Format_ARGB32, with 32 bits per pixel.
            const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < actual.width(); ++x) {
                // The largest difference of the four channels decides: (200, 100, 50) against
                // (210, 100, 66) gives 16 and still passes, while 67 in blue gives 17 and counts.
                const int delta =
                    qMax(qMax(qAbs(qRed(a[x]) - qRed(e[x])), qAbs(qGreen(a[x]) - qGreen(e[x]))),
                         qMax(qAbs(qBlue(a[x]) - qBlue(e[x])), qAbs(qAlpha(a[x]) - qAlpha(e[x]))));
                if (delta > kChannelTolerance) {
                    ++different;
                }
            }
        }
        // The width is widened first so that the product is computed in 64 bits. The limit is
        // inclusive: 840 different pixels in 840 by 100 make 0.01, which kTextShare accepts.
        const double differing = double(different) / (qint64(actual.width()) * actual.height());
        QVERIFY2(differing <= share, qPrintable(QStringLiteral("%1 % of the pixels differ; see %2")
                                                    .arg(differing * 100, 0, 'f', 2)
                                                    .arg(keep())));
    }
};

QTEST_MAIN(DesignLookTest)
#include "test_look.moc"

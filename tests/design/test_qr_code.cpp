// The pairing QR code: rendered in both themes at 1x and 1.5x, read back with zbarimg
// (Debian's zbar-tools), and sharp: two colours only, whole device pixels per module.
#include "design/Appearance.h"
#include "design/Preview.h"
#include "design/QrCode.h"

#include <QAccessible>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hezhang;

namespace {

const QString kPayload = QStringLiteral("WIFI:T:ADB;S:hezhang-Ab3dE9xQ;P:k2Pq9Zr4Tm7W;;");

// What zbarimg reads from the image, or empty.
QString decoded(const QImage& image, const QString& zbarimg) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/code.png");
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    if (!plain.save(file)) {
        return {};
    }
    QProcess zbar;
    zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(30000)) {
        zbar.kill();
        zbar.waitForFinished();
        return {};
    }
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The bounding box of the pixels that are not `ground`.
QRect inkBounds(const QImage& image, QRgb ground) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != ground) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

} // namespace

class TestQrCode : public QObject {
    Q_OBJECT

    QString m_zbarimg;

private Q_SLOTS:
    void initTestCase() { m_zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg")); }
    void cleanup() { Appearance::instance().forceBrightness(std::nullopt); }

    void rendersSharpAndReadsBack_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("light 1x") << false << 1.0;
        QTest::newRow("light 1.5x") << false << 1.5;
        QTest::newRow("dark 1x") << true << 1.0;
        QTest::newRow("dark 1.5x") << true << 1.5;
    }
    void rendersSharpAndReadsBack() {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        Appearance::instance().forceBrightness(dark ? Brightness::dark : Brightness::light);
        const Palette& palette = dark ? Palette::dark() : Palette::light();

        // On the window's background (a colour of its own here, so the plate shows), with its
        // left edge between two device pixels at 1.5x.
        QWidget card;
        card.setAutoFillBackground(true);
        QPalette background;
        background.setColor(QPalette::Window, palette.background);
        card.setPalette(background);
        auto* layout = new QVBoxLayout(&card);
        layout->setContentsMargins(11, 7, 11, 7);
        auto* code = new QrCode(240);
        layout->addWidget(code);
        code->setText(kPayload);
        const QImage image =
            preview::render(&card, 262, ratio).convertToFormat(QImage::Format_RGB32);

        // Exactly the two colours of the code on the card: no smoothed module edge.
        const QRgb light = QrCode::lightModuleColor(palette).rgb();
        const QRgb darkModule = QrCode::darkModuleColor(palette).rgb();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
            }
        }
        QSet<QRgb> expected{light, darkModule, palette.background.rgb()};
        QCOMPARE(colours, expected);
        QVERIFY(qGray(darkModule) < qGray(light)); // dark modules on a light ground, both themes

        // The dark modules span the symbol (its finder patterns sit in three corners), each a
        // whole number of device pixels, as large as 240 logical pixels allow; around them
        // four modules of the light colour: the quiet zone.
        const int across = code->modulesAcross();
        const int symbol = across - 2 * QrCode::kQuietZone;
        QImage marks = image;
        for (int y = 0; y < marks.height(); ++y) {
            for (int x = 0; x < marks.width(); ++x) {
                marks.setPixel(x, y, marks.pixel(x, y) == darkModule ? darkModule : light);
            }
        }
        const QRect symbolBox = inkBounds(marks, light);
        QCOMPARE(symbolBox.width(), symbolBox.height());
        QCOMPARE(symbolBox.width() % symbol, 0);
        const int module = symbolBox.width() / symbol;
        QCOMPARE(module, QrCode::modulePixels(across, int(240 * ratio)));
        const QRect zone = symbolBox.adjusted(-4 * module, -4 * module, 4 * module, 4 * module);
        QVERIFY(image.rect().contains(zone));
        for (int y = zone.top(); y <= zone.bottom(); ++y) {
            for (int x = zone.left(); x <= zone.right(); ++x) {
                if (!symbolBox.contains(x, y) && image.pixel(x, y) != light) {
                    QFAIL(qPrintable(QStringLiteral("quiet zone broken at %1,%2").arg(x).arg(y)));
                }
            }
        }

        if (m_zbarimg.isEmpty()) {
            QSKIP("zbarimg is missing (Debian's zbar-tools): the image was not read back");
        }
        QCOMPARE(decoded(image, m_zbarimg), kPayload);
    }

    void encodesOnlyWhatFits() {
        QVERIFY(encodeQr(QString()).isEmpty());
        QVERIFY(encodeQr(QString(8000, QLatin1Char('x'))).isEmpty()); // beyond version 40
        const QrMatrix matrix = encodeQr(kPayload);
        QCOMPARE(matrix.width, 33); // version 4 at level M
        QCOMPARE(QrCode::modulePixels(41, 240), 5);
        QCOMPARE(QrCode::modulePixels(41, 40), 0);

        QrCode code;
        code.setText(QString(8000, QLatin1Char('x')));
        QVERIFY(!code.isEncoded());
        QCOMPARE(code.modulesAcross(), 0);
        const QImage nothing = preview::render(&code, 240, 1.0);
        QCOMPARE(inkBounds(nothing, QColor(Qt::transparent).rgba()), QRect());
    }

    void accessibleAsAGraphicWithoutItsText() {
        QrCode code;
        code.setText(kPayload);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&code);
        QVERIFY(face != nullptr);
        QCOMPARE(face->role(), QAccessible::Graphic);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("配对二维码"));
        code.setAccessibleName(QStringLiteral("无线调试配对二维码"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("无线调试配对二维码"));
        for (const QAccessible::Text t :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            QVERIFY(!face->text(t).contains(QStringLiteral("k2Pq9Zr4Tm7W")));
        }
    }
};

QTEST_MAIN(TestQrCode)
#include "test_qr_code.moc"

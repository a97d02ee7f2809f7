/*
 * Checks the host's pure helpers by value, with no window created: DPI scaling and frame
 * arithmetic, UTF-16 to UTF-8 conversion, the title bar attribute, and the start-failure wording.
 * Three of the tests are table-driven: a slot ending in _data fills rows, and Qt Test runs the
 * slot of the same name once per row, with QFETCH reading the columns by name. The other tests
 * hold their cases inline. No state is shared between tests, so each can be run alone.
 */
#include "StartFailure.h"
#include "TextConversion.h"
#include "TitleBarTheme.h"
#include "WindowMetrics.h"

#include <QTest>

#include <climits>

using namespace hezhang::host;

class TestHostPure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the rows by name, so this slot and the next must keep the same stem. A
    // column's name and type must also match its QFETCH.
    void windowPlacementAtEachDpi_data();
    void windowPlacementAtEachDpi();
    void mulDivRoundsLikeWindows();
    void minimumTrackSizeAtEachDpi_data();
    void minimumTrackSizeAtEachDpi();
    void utf16ToUtf8();
    void titleBarValue();
    void startFailureText_data();
    void startFailureText();
};

// What the box says for each failure: the headline, the reason naming the file, what to do; the
// box's title is never the window's own (the single-instance key).
void TestHostPure::startFailureText_data() {
    // The failure travels as an int and is cast back in the test, so the enum needs no metatype
    // registration.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing library")
        << int(StartFailure::appLibraryMissing) << QStringLiteral("data\\app.so")
        << QStringLiteral("缺少程序文件 data\\app.so。");
    QTest::newRow("damaged library")
        << int(StartFailure::appLibraryUnusable) << QStringLiteral("data/app.so")
        << QStringLiteral("程序文件 data/app.so 已损坏，或它需要的其他文件缺失。");
    QTest::newRow("platform plugin")
        << int(StartFailure::platformPluginMissing) << QStringLiteral("platforms\\qwindows.dll")
        << QStringLiteral("显示组件 platforms\\qwindows.dll 缺失或已损坏。");
    // This row and the next have no file: the name is empty and the reason is a fixed sentence.
    QTest::newRow("view") << int(StartFailure::viewNotCreated) << QString()
                          << QStringLiteral("程序界面无法创建。");
    QTest::newRow("window") << int(StartFailure::windowNotCreated) << QString()
                            << QStringLiteral("程序窗口无法创建。");
}

void TestHostPure::startFailureText() {
    QFETCH(int, failure);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const auto which = StartFailure(failure);
    const std::string name = file.toStdString();
    QCOMPARE(QString::fromStdString(startFailureReason(which, name)), reason);
    // Qualified because the test slot has the same name and would hide the function inside this
    // class.
    QCOMPARE(QString::fromStdString(hezhang::host::startFailureText(which, name)),
             QStringLiteral("禾账 Ridi 助手无法启动\n\n") + reason +
                 QStringLiteral("\n\n请重新安装。"));
    QCOMPARE(QString::fromStdString(startFailureTitle()), QStringLiteral("禾账 Ridi 助手无法启动"));
    QVERIFY(QString::fromStdString(startFailureTitle()) != QStringLiteral("禾账 Ridi 助手"));
}

// The window's origin and client area at 100 %, 125 %, 150 % and an odd 175 %: the frame only
// adds to the client area, it never eats into it.
void TestHostPure::windowPlacementAtEachDpi_data() {
    QTest::addColumn<unsigned int>("dpi");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QSize>("client");
    QTest::newRow("96") << 96u << QPoint(10, 10) << QSize(960, 660);
    // Placement truncates: 10 * 120 / 96 is 12.5 and gives 12, while 660 * 120 / 96 is exactly
    // 825.
    QTest::newRow("120") << 120u << QPoint(12, 12) << QSize(1200, 825);
    QTest::newRow("144") << 144u << QPoint(15, 15) << QSize(1440, 990);
    QTest::newRow("168") << 168u << QPoint(17, 17) << QSize(1680, 1155);
    // 660 * 100 / 96 is 687.5 and must give 687. Rounding as mulDiv does would give 688, so this
    // row tells the two rules apart.
    QTest::newRow("100 truncates") << 100u << QPoint(10, 10) << QSize(1000, 687);
}

void TestHostPure::windowPlacementAtEachDpi() {
    QFETCH(unsigned int, dpi);
    QFETCH(QPoint, origin);
    QFETCH(QSize, client);
    const Point position = scaleLogical(Point{10, 10}, dpi);
    QCOMPARE(QPoint(position.x, position.y), origin);
    const Size size = scaleLogical(Size{960, 660}, dpi);
    QCOMPARE(QSize(size.width, size.height), client);

    const FrameInsets frame{8, 31, 8, 8};
    // The client's corner is the origin, so the frame's left and top are negative. At 96 dpi the
    // outer width is 960 + 8 + 8 = 976 and the height 660 + 31 + 8 = 699.
    const Rect rect = frameForClient(size, frame);
    QCOMPARE(rect.left, -8);
    QCOMPARE(rect.top, -31);
    QCOMPARE(rect.width() - frame.left - frame.right, client.width());
    QCOMPARE(rect.height() - frame.top - frame.bottom, client.height());
}

void TestHostPure::mulDivRoundsLikeWindows() {
    QCOMPARE(mulDiv(600, 120, 96), 750);
    QCOMPARE(mulDiv(520, 120, 96), 650);
    QCOMPARE(mulDiv(520, 168, 96), 910);
    QCOMPARE(mulDiv(5, 1, 2), 3); // halves round away from zero
    QCOMPARE(mulDiv(-5, 1, 2), -3);
    QCOMPARE(mulDiv(7, 1, 3), 2);                         // below the half rounds down
    QCOMPARE(mulDiv(5, -1, -2), 3);                       // two negative signs cancel
    QCOMPARE(mulDiv(1, 2, 0), -1);                        // no denominator
    QCOMPARE(mulDiv(INT_MAX, 4, 2), -1);                  // does not fit
    QCOMPARE(mulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX); // 64-bit intermediate
}

void TestHostPure::minimumTrackSizeAtEachDpi_data() {
    QTest::addColumn<unsigned int>("dpi");
    QTest::addColumn<QSize>("minimum");
    // Client 600 x 520 scaled with MulDiv, plus a frame of 16 x 39.
    QTest::newRow("96") << 96u << QSize(616, 559);
    // Only the client part scales: 600 becomes 750 and 520 becomes 650, then the unscaled 16 and
    // 39 give 766 x 689.
    QTest::newRow("120") << 120u << QSize(766, 689);
    QTest::newRow("144") << 144u << QSize(916, 819);
    QTest::newRow("110 rounds") << 110u << QSize(704, 635); // 687.5 -> 688, 595.8 -> 596
}

void TestHostPure::minimumTrackSizeAtEachDpi() {
    QFETCH(unsigned int, dpi);
    QFETCH(QSize, minimum);
    // The insets are passed as device pixels for the given DPI; scaling them too would break every
    // row above 96.
    const Size size = minimumTrackSize(Size{600, 520}, dpi, FrameInsets{8, 31, 8, 8});
    QCOMPARE(QSize(size.width, size.height), minimum);
}

void TestHostPure::utf16ToUtf8() {
    QCOMPARE(hezhang::host::utf16ToUtf8(u""), std::string());
    QCOMPARE(hezhang::host::utf16ToUtf8(u"--flag=1"), std::string("--flag=1"));
    QCOMPARE(hezhang::host::utf16ToUtf8(u"\u79BE\u8D26 Ridi"),
             std::string("\xE7\xA6\xBE\xE8\xB4\xA6 Ridi"));
    // Both sides of the length boundary: U+07FF is the last two-byte code point, U+0800 the first
    // of three bytes, and U+FFFF the last of three.
    QCOMPARE(hezhang::host::utf16ToUtf8(u"\u00E9\u07FF\u0800\uFFFF"),
             std::string("\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"));
    // A surrogate pair is one code point (U+1F600).
    QCOMPARE(hezhang::host::utf16ToUtf8(u"a\U0001F600"), std::string("a\xF0\x9F\x98\x80"));
    // Embedded NUL survives.
    QCOMPARE(hezhang::host::utf16ToUtf8(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));

    // Unpaired surrogates anywhere make the whole text empty, never a partial or replaced one.
    const char16_t loneHigh[] = {u'x', 0xD800, 0};
    const char16_t highAtEnd[] = {0xDBFF, 0};
    const char16_t loneLow[] = {0xDC00, u'y', 0};
    const char16_t swapped[] = {0xDE00, 0xD83D, 0};
    // The first high surrogate is unpaired although a valid pair follows it, so the result must
    // still be empty.
    const char16_t highHigh[] = {0xD83D, 0xD83D, 0xDE00, 0};
    // The arrays differ in length, so they are walked as pointers; the closing 0 in each is what
    // ends the text.
    for (const char16_t* text : {loneHigh, highAtEnd, loneLow, swapped, highHigh}) {
        QCOMPARE(hezhang::host::utf16ToUtf8(text), std::string());
    }
}

void TestHostPure::titleBarValue() {
    // The result inverts the input: 0 gives 1, and the nonzero values tried give 0. With no input
    // there is no attribute value at all, not a default.
    QCOMPARE(darkModeAttributeFor(0u), std::optional<std::uint32_t>(1u));
    QCOMPARE(darkModeAttributeFor(1u), std::optional<std::uint32_t>(0u));
    QCOMPARE(darkModeAttributeFor(2u), std::optional<std::uint32_t>(0u));
    QCOMPARE(darkModeAttributeFor(std::nullopt), std::optional<std::uint32_t>());
}

// The guiless main runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestHostPure)
#include "test_host_pure.moc"

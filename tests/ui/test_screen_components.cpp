// The design components added for the screen: wrapping flow layout, one-line mixed text,
// clickable rows clipped to their card, the pulsing dot, snapped dividers, the logo and the
// press feedback of the small controls.
#include "design/Appearance.h"
#include "design/ClickableRow.h"
#include "design/ConnectionChip.h"
#include "design/ExpandableSection.h"
#include "design/FlowLayout.h"
#include "design/InlineText.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Preview.h"
#include "design/Rail.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace hezhang;

namespace {

// Gives the flow test items whose size does not depend on font or style, so the expected heights
// are plain sums. The widget is returned without a parent, so the caller has to hand it to
// something that takes it over.
QWidget* box(int w, int h) {
    auto* widget = new QWidget;
    widget->setFixedSize(w, h);
    return widget;
}

// Runs of device rows, top to bottom, whose pixel in column x has the given colour.
QList<int> runsOf(const QImage& image, int x, const QColor& color) {
    // The colour match is exact, so a blended edge pixel ends a run just as any other colour does.
    // A run is stored when a differing row follows it; one that reaches the last row is not in the
    // list. A column of two matching rows, one other and one matching row gives {2}.
    QList<int> runs;
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) == color) {
            ++run;
        } else if (run > 0) {
            runs.append(run);
            run = 0;
        }
    }
    return runs;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, in one process. They share the
// Appearance singleton and the "assets" search path, so a test that changes either puts it back at
// its end for those that follow.
class ScreenComponentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Later tests compare rendered pixels with Palette::light(), which holds only while the
        // brightness is fixed. With animations off, a picture does not depend on the moment it is
        // taken.
        Appearance::instance().forceBrightness(Brightness::light);
        Appearance::instance().forceAnimationsEnabled(false);
    }

    void flowLayoutWraps() {
        QWidget host;
        auto* flow = new FlowLayout(&host, 10, 8);
        QWidget* a = box(100, 30);
        QWidget* b = box(100, 40);
        QWidget* c = box(100, 30);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->addWidget(c);
        // Three boxes and two gaps need 100 + 10 + 100 + 10 + 100 = 320, so they just fit and the
        // tallest one sets the height. At 319 the third box wraps, which adds the 8 gap and its
        // own 30.
        QCOMPARE(flow->heightForWidth(320), 40);
        QCOMPARE(flow->heightForWidth(319), 40 + 8 + 30);
        // Two boxes need 210, so at 209 each one stands on its own line.
        QCOMPARE(flow->heightForWidth(209), 30 + 8 + 40 + 8 + 30);
        host.resize(320, 40);
        flow->setGeometry(QRect(0, 0, 320, 40));
        // Items of one line are centred vertically.
        QCOMPARE(a->geometry(), QRect(0, 5, 100, 30));
        QCOMPARE(b->geometry(), QRect(110, 0, 100, 40));
        QCOMPARE(c->geometry(), QRect(220, 5, 100, 30));
        // The first line takes 210 of the 215, so the third box starts the second line at y = 40 +
        // 8.
        flow->setGeometry(QRect(0, 0, 215, 78));
        QCOMPARE(c->geometry().topLeft(), QPoint(0, 48));
        // Hidden items take no room.
        b->hide();
        // The two boxes left need 210 and share one line of height 30. The host is never shown, so
        // the layout has to go by the explicit hide() and not by isVisible(), which is false for
        // all three.
        QCOMPARE(flow->heightForWidth(215), 30);
    }

    void inlineTextElidesOnce() {
        InlineText text;
        text.setSpans({{QStringLiteral("Xiaomi 2304FPN6DC  "), text::base()},
                       {QStringLiteral("••••CDEF"), text::monospace()}});
        preview::layOut(&text, text.sizeHint().width());
        QCOMPARE(text.shownText(), text.text());
        // Twenty pixels less than the full width has to cost only the end of the second span; the
        // name stays whole, with both its trailing spaces.
        text.resize(text.sizeHint().width() - 20, text.height());
        const QString cut = text.shownText();
        QVERIFY(cut.endsWith(QStringLiteral("…")));
        QCOMPARE(cut.count(QStringLiteral("…")), 1);
        QVERIFY(cut.startsWith(QStringLiteral("Xiaomi 2304FPN6DC  ")));
        // At 40 pixels the cut falls within the first span. The second must then vanish completely
        // instead of adding an ellipsis of its own.
        text.resize(40, text.height());
        QCOMPARE(text.shownText().count(QStringLiteral("…")), 1);
        QVERIFY(!text.shownText().contains(QStringLiteral("CDEF")));
    }

    // The serial sits on the name's baseline: a TextLabel of the name's role next to it has
    // the same baseline, and the glyph rows of both spans end on one line.
    void inlineTextSharesOneBaseline() {
        InlineText text;
        text.setSpans(
            {{QStringLiteral("HHHH"), text::base()}, {QStringLiteral("HHHH"), text::monospace()}});
        preview::layOut(&text, 200);
        const QImage image = preview::render(&text, 200, 1.0);
        // The advance width of the first span gives the column where the second one begins. H has
        // no descender, so its lowest inked row marks the baseline.
        const qreal nameWidth = QFontMetricsF(text::base().font()).horizontalAdvance("HHHH");
        // Returns the lowest row with ink in the columns from..to-1, or -1 when there is none. The
        // alpha threshold leaves out the faint fringe of antialiased glyphs.
        auto lowestInk = [&image](int from, int to) {
            int lowest = -1;
            for (int x = from; x < to; ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (qAlpha(image.pixel(x, y)) > 128) {
                        lowest = qMax(lowest, y);
                    }
                }
            }
            return lowest;
        };
        // One pixel is left out on each side of the boundary, so that a fractional width does not
        // count the ink of one span towards the other.
        const int name = lowestInk(0, int(nameWidth) - 1);
        const int serial = lowestInk(int(nameWidth) + 1, image.width());
        // Without this check two blank halves would both give -1 and compare as equal.
        QVERIFY(name > 0);
        QCOMPARE(serial, name);
    }

    void clickableRowFillIsClippedToTheCard() {
        ListCard card;
        auto* first = new ClickableRow;
        first->row()->setContentText(QStringLiteral("一"));
        first->setOnTap([] {});
        auto* second = new ListRow;
        second->setContentText(QStringLiteral("二"));
        card.addChild(first);
        card.addChild(second);
        preview::layOut(&card, 300);
        preview::hover(first);
        const QImage image = preview::render(&card, 300, 1.0);
        const Palette& p = Palette::light();
        // The picture is taken at scale 1.0, so widget coordinates can be used directly as pixel
        // positions.
        const QPoint inside = first->geometry().center();
        QCOMPARE(image.pixelColor(inside), p.hover);
        // The very corner lies outside the rounded shape: not filled.
        QVERIFY(image.pixelColor(2, 2) != p.hover);
        // Keyboard focus fills the same way; a press one step deeper.
        InteractionState focused;
        focused.enabled = true;
        focused.focused = true;
        QCOMPARE(ClickableRow::fillFor(p, focused), p.hover);
        // The copy is still focused, so this also checks that the press wins when both states are
        // set.
        InteractionState pressed = focused;
        pressed.pressed = true;
        QCOMPARE(ClickableRow::fillFor(p, pressed), p.selected);
    }

    void dividersKeepOneThicknessAtOneAndAHalf() {
        ListCard card;
        for (int i = 0; i < 6; ++i) {
            auto* row = new ListRow;
            row->setContentText(QStringLiteral("行 %1").arg(i));
            card.addChild(row);
        }
        preview::layOut(&card, 300);
        // At 1.5 a line of one logical pixel covers one and a half device pixels. Unsnapped, it
        // would come out thicker or thinner, or blended, depending on where its row begins.
        const QImage image = preview::render(&card, 300, 1.5);
        const QList<int> runs = runsOf(image, 150, Palette::light().border);
        // Top border, five dividers, bottom border; the dividers all equally thick.
        QVERIFY2(runs.size() >= 7, qPrintable(QString::number(runs.size())));
        // The first run is the top border, so the five dividers between six rows are runs 1 to 5.
        // The size check above makes sure that they exist.
        const QList<int> dividers = runs.mid(1, 5);
        for (int thickness : dividers) {
            QCOMPARE(thickness, dividers.first());
        }
    }

    void verticalHairlinesKeepOneThicknessAtOneAndAHalf() {
        QImage image(QSize(90, 12), QImage::Format_ARGB32);
        image.setDevicePixelRatio(1.5);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The steps of 5 make the left edges fall in turn on half and whole device pixels: x =
            // 1 lies at 1.5, x = 6 at 9.0. The painter's block ends before the image is read.
            for (int x = 1; x < 56; x += 5) {
                fillHairline(painter, QRectF(x, 0, 1, 8), Qt::black);
            }
        }
        // Columns read as rows once the picture is turned.
        const QList<int> runs =
            runsOf(image.transformed(QTransform().rotate(90)), 6, QColor(Qt::black));
        // x runs from 1 to 51 in steps of 5, which makes 11 lines. White is left on both outer
        // sides, so no run is lost at the edge of the picture.
        QCOMPARE(runs.size(), 11);
        for (int thickness : runs) {
            // The 1.5 device pixels of a line have to become 2 full ones, whether it starts on a
            // half or on a whole pixel.
            QCOMPARE(thickness, 2);
        }
    }

    void pulsingDotFollowsTheAnimationSetting() {
        Appearance& appearance = Appearance::instance();
        {
            PulsingDot dot(&Palette::amber);
            preview::layOut(&dot, 7);
            QVERIFY(!dot.isAnimating());
        }
        // The setting is changed between the blocks, and each block builds its own dot, so a dot
        // is checked under the setting it was created with.
        appearance.forceAnimationsEnabled(true);
        {
            PulsingDot dot(&Palette::amber);
            preview::layOut(&dot, 7);
            QVERIFY(dot.isAnimating());
            dot.setPulsing(false);
            QVERIFY(!dot.isAnimating());
            dot.setPulsing(true);
            QVERIFY(dot.isAnimating());
            // The dot is still set to pulsing here; being hidden is enough to stop the animation.
            dot.hide();
            QVERIFY(!dot.isAnimating());
        }
        {
            // Minimised, the window shows nothing: the pulse rests until it is restored.
            QWidget window;
            auto* dot = new PulsingDot(&Palette::amber, &window);
            window.resize(60, 40);
            window.show();
            QVERIFY(dot->isAnimating());
            window.setWindowState(Qt::WindowMinimized);
            QVERIFY(!dot->isAnimating());
            window.setWindowState(Qt::WindowNoState);
            QVERIFY(dot->isAnimating());
            // The engine reports a minimised host window to the view the same way.
            window.overrideWindowState(Qt::WindowMinimized);
            // overrideWindowState() changes the recorded state and sends the change event without
            // asking the platform to minimise anything. The dot therefore has to react to the
            // event itself.
            QVERIFY(!dot->isAnimating());
            window.overrideWindowState(Qt::WindowNoState);
            QVERIFY(dot->isAnimating());
        }
        appearance.forceAnimationsEnabled(false);
    }

    // A step of the pulse repaints the dot's own square and nothing under it: the chip's pill,
    // the header and the window stay unpainted; the square shows the pill's fill around the dot.
    void pulseStepPaintsTheDotAlone() {
        QWidget window;
        window.resize(200, 60);
        auto* chip = new ConnectionChip(&window);
        chip->setState(QStringLiteral("未连接手机"), &Palette::amber, false);
        chip->setGeometry(10, 10, chip->sizeHint().width(), chip->sizeHint().height());
        window.show();
        // The paints of the first showing have to be over before the counter is installed, or they
        // would be counted as part of the pulse step.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();

        struct PaintCounter : QObject {
            QMap<QObject*, int> paints;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    ++paints[watched];
                }
                // Returning false passes the event on, so the widgets still paint while they are
                // counted.
                return false;
            }
        } counter;
        PulsingDot* dot = chip->dot();
        for (QObject* o : {static_cast<QObject*>(&window), static_cast<QObject*>(chip),
                           static_cast<QObject*>(dot)}) {
            o->installEventFilter(&counter);
        }
        dot->setOpacity(0.5);
        // The repaint arrives through the event loop, so the check waits for it. The count must be
        // exactly one.
        QTRY_COMPARE(counter.paints.value(dot), 1);
        // Gives a late repaint of the chip or the window the chance to arrive before both are
        // checked for zero.
        QApplication::processEvents();
        QCOMPARE(counter.paints.value(chip), 0);
        QCOMPARE(counter.paints.value(&window), 0);

        // grab() paints the chip itself, so it comes after the counts have been checked.
        const QImage picture = chip->grab().toImage();
        const QPoint corner = dot->geometry().topLeft();
        QCOMPARE(picture.pixelColor(corner), currentPalette().surface);
    }

    void logoTakesTheDoubleFileAboveOne() {
        const QIcon logo = productLogo();
        QVERIFY2(!logo.isNull(), qPrintable(productLogoPath()));
        QCOMPARE(logo.pixmap(QSize(32, 32), 1.0).width(), 32);
        // The pixmap width is in device pixels. QIcon does not enlarge a picture beyond its
        // source, so 64 shows that a larger file than the 32 pixel one was used.
        QCOMPARE(logo.pixmap(QSize(32, 32), 2.0).width(), 64);
        ProductMark mark;
        QVERIFY(mark.hasLogo());
        mark.setCompact(true);
        QCOMPARE(mark.accessibleName(), QStringLiteral("禾账 Ridi 助手"));
    }

    void logoComesFromTheFolderTheEngineRegisters() {
        const QString source = productLogoPath(); // no engine yet: the source tree's copy
        QTemporaryDir delivered;
        QTemporaryDir empty;
        // QFile::copy() does not create folders, so the subfolder has to be there first.
        QVERIFY(QDir(delivered.path()).mkpath(QStringLiteral("images")));
        QVERIFY(QFile::copy(
            source, delivered.filePath(QStringLiteral("images/hezhang_auto_assistant_logo.png"))));

        // Search paths hold for the whole process. From here on the "assets:" prefix resolves to
        // the temporary folder.
        QDir::setSearchPaths(QStringLiteral("assets"), {delivered.path()});
        QCOMPARE(productLogoPath(),
                 QStringLiteral("assets:images/hezhang_auto_assistant_logo.png"));
        QVERIFY(!productLogo().isNull());
        // A folder without the file costs the logo only, never the source tree's copy.
        QDir::setSearchPaths(QStringLiteral("assets"), {empty.path()});
        QVERIFY(productLogo().isNull());
        QVERIFY(!ProductMark().hasLogo());
        // An empty list removes the prefix again, so the lookup falls back to the source tree for
        // this check and for later tests.
        QDir::setSearchPaths(QStringLiteral("assets"), {});
        QCOMPARE(productLogoPath(), source);
    }

    void railLinkKeepsItsLabelWhenCompact() {
        RailLink link(Glyph::book, QStringLiteral("连接教程"));
        const int wide = link.sizeHint().width();
        link.setCompact(true);
        QVERIFY(link.sizeHint().width() < wide);
        QCOMPARE(link.accessibleName(), QStringLiteral("连接教程"));
    }

    // Pressed no longer looks like hovered.
    void pressDiffersFromHover() {
        // Each call gets a fresh control, since a hover or press would carry over into the next
        // picture. Both of a pair have the same text and width, because images of different size
        // compare as unequal whatever they show.
        auto render = [](InteractiveSurface* surface, bool press) {
            surface->setOnTap([] {});
            preview::layOut(surface, surface->sizeHint().width());
            if (press) {
                preview::press(surface);
            } else {
                preview::hover(surface);
            }
            return preview::render(surface, surface->sizeHint().width(), 1.0);
        };
        ToolButton hoveredTool(Glyph::copy, QStringLiteral("复制诊断日志"), QStringLiteral("复制"));
        ToolButton pressedTool(Glyph::copy, QStringLiteral("复制诊断日志"), QStringLiteral("复制"));
        QVERIFY(render(&hoveredTool, false) != render(&pressedTool, true));
        LinkButton hoveredLink(QStringLiteral("查看教程"));
        LinkButton pressedLink(QStringLiteral("查看教程"));
        QVERIFY(render(&hoveredLink, false) != render(&pressedLink, true));
        ExpandableSection hoveredSection(QStringLiteral("高级选项"), new QWidget);
        ExpandableSection pressedSection(QStringLiteral("高级选项"), new QWidget);
        // The section is laid out as a whole, but only its header takes the hover or press, so
        // only the header is rendered and compared.
        auto header = [](ExpandableSection& s, bool press) {
            preview::layOut(&s, 200);
            if (press) {
                preview::press(s.header());
            } else {
                preview::hover(s.header());
            }
            return preview::render(s.header(), s.header()->width(), 1.0);
        };
        QVERIFY(header(hoveredSection, false) != header(pressedSection, true));
    }

    void settersUpdateInPlace() {
        ConnectionChip chip;
        chip.setState(QStringLiteral("未连接手机"), &Palette::amber, true);
        const int narrow = chip.sizeHint().width();
        // The second call on the same chip replaces the text and ends the pulsing that the first
        // one asked for; the longer text has to widen the size hint too.
        chip.setState(QStringLiteral("Xiaomi 2304FPN6DC"), &Palette::green, false);
        QCOMPARE(chip.text(), QStringLiteral("Xiaomi 2304FPN6DC"));
        QVERIFY(chip.sizeHint().width() > narrow);
        QVERIFY(!chip.dot()->isPulsing());
    }
};

QTEST_MAIN(ScreenComponentsTest)
#include "test_screen_components.moc"

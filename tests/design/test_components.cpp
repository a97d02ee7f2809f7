/*
 * Checks the design widgets by what a user or a screen reader gets from them: geometry, colours,
 * focus, activation, accessible names and copied text. Tests lay a widget out or render it through
 * the preview helpers, or show it in a real window and send it events. All of them share the
 * Appearance singleton, which is forced to light and still before each test and released after it.
 * Tests of keyboard focus must wait for an active window first, and pixel checks go through a
 * tolerant colour comparison.
 */
#include "design/Appearance.h"
#include "design/CommandLine.h"
#include "design/ConnectionChip.h"
#include "design/ExpandableSection.h"
#include "design/HezhangButton.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Notice.h"
#include "design/Overlay.h"
#include "design/Preview.h"
#include "design/ScrollArea.h"
#include "design/StageHeader.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>
#include <QVBoxLayout>

using namespace hezhang;

namespace {

// Every channel, alpha included, must lie within the tolerance by itself. With the default of 2, a
// red of 250 matches 252 but not 253.
bool near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance &&
           qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Includes alpha, so a failure message tells a translucent colour from an opaque one.
QString describe(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// A colour as it lands on a transparent image (premultiplied and back).
QColor overTransparent(const QColor& color) {
    // Premultiplied storage rounds each channel by its alpha: a red of 101 at alpha 51 is stored
    // as 20 and read back as 100. Expected colours have to take the same loss as the rendered
    // ones.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Replaces the pixel instead of blending, so alpha survives and rounding is the one change.
    // Opaque colours come back as they were.
    image.setPixelColor(0, 0, color);
    return image.pixelColor(0, 0);
}

// Counts the paint events of the widget it is installed on, which shows that a repaint took place
// without looking at pixels.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // False lets the event go on to the widget; true would swallow the paint.
        return false;
    }
};

} // namespace

// Qt Test calls init() and cleanup() around each test, and around each data row, so a test may
// change the forced appearance without harming the next.
class DesignComponentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        Appearance::instance().forceBrightness(Brightness::light);
        // With animations off, a change reaches its final look at once and can be checked on the
        // next line.
        Appearance::instance().forceAnimationsEnabled(false);
    }

    // Runs after a failed test too. An empty optional lifts the force and gives the decision back
    // to the platform.
    void cleanup() {
        Appearance::instance().forceBrightness(std::nullopt);
        Appearance::instance().forceAnimationsEnabled(std::nullopt);
    }

    void paletteFallsBackToLight() {
        // Compares addresses, not colours: paletteOf() must return the shared palette itself, and
        // a copy with equal colours would fail.
        QCOMPARE(&paletteOf(std::nullopt), &Palette::light());
        QCOMPARE(&paletteOf(Brightness::light), &Palette::light());
        QCOMPARE(&paletteOf(Brightness::dark), &Palette::dark());
    }

    void labelColumnFollowsRowWidth_data() {
        QTest::addColumn<int>("rowWidth");
        QTest::addColumn<int>("column");
        QTest::newRow("narrow") << 300 << 76;
        // 419 and 420 pin the switch to the exact pixel, with the wider column starting at 420.
        QTest::newRow("just below") << 419 << 76;
        QTest::newRow("threshold") << 420 << 96;
        QTest::newRow("wide") << 600 << 96;
    }

    void labelColumnFollowsRowWidth() {
        QFETCH(int, rowWidth);
        QFETCH(int, column);
        ListRow row;
        row.setLabel(QStringLiteral("自动恢复"));
        TextLabel* content = row.setContentText(QStringLiteral("尚未开启"));
        // Geometry means nothing before the layout has run, so this comes ahead of every
        // measurement.
        preview::layOut(&row, rowWidth);
        QCOMPARE(row.width(), rowWidth);
        QCOMPARE(row.label()->width(), column);
        // The content starts after the column and takes the rest of the row.
        QVERIFY(content->x() > row.label()->geometry().right());
        // The right margin must equal the left one. QRect::right() is the last pixel inside, hence
        // the minus one: with the label at x = 14 in a row 300 wide, the content ends at 285.
        QCOMPARE(content->geometry().right(), rowWidth - 1 - (row.label()->x()));
    }

    void buttonActivation_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("activations");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<qreal>("opacity");
        // Four activations: one mouse click, Return, the keypad's Enter and Space.
        QTest::newRow("enabled") << true << 4 << int(Qt::PointingHandCursor) << 1.0;
        // A button without a handler counts as disabled, so it stays faded and keeps the plain
        // arrow.
        QTest::newRow("without onPressed") << false << 0 << int(Qt::ArrowCursor) << 0.45;
    }

    void buttonActivation() {
        QFETCH(bool, enabled);
        QFETCH(int, activations);
        QFETCH(int, cursor);
        QFETCH(qreal, opacity);
        QWidget window;
        // The layout belongs to the window, and adding the field and the button makes them its
        // children, so the window on the stack deletes them.
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        auto* button = new HezhangButton(QStringLiteral("开始修复"));
        layout->addWidget(field);
        layout->addWidget(button);
        int count = 0;
        if (enabled) {
            button->setOnPressed([&count] { ++count; });
        }
        window.show();
        // Keyboard focus goes to widgets of the active window, so Tab would prove nothing before
        // the wait below succeeds.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (enabled) {
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(button->hasFocus());
        }

        QCOMPARE(button->cursor().shape(), Qt::CursorShape(cursor));
        QCOMPARE(button->currentOpacity(), opacity);
        QTest::mousePress(button, Qt::LeftButton);
        // A disabled button never shows the pressed look.
        QCOMPARE(button->interactionState().pressed, enabled);
        // Read between press and release, the one moment when the pressed look exists. The
        // disabled button keeps its 0.45.
        QCOMPARE(button->currentOpacity(), enabled ? 0.82 : 0.45);
        QTest::mouseRelease(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Return);
        // Qt reports the keypad's Enter with KeypadModifier. It must still activate the button, so
        // a test for "no modifiers at all" would be too strict.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(count, activations);
        // A modified Enter belongs to the window's shortcuts, not to the button.
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        // Same number as before: Ctrl+Return added nothing.
        QCOMPARE(count, activations);
    }

    void focusShownAfterKeyboardNotAfterClick() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        auto* button =
            new HezhangButton(QStringLiteral("检测其他手机"), HezhangButtonVariant::secondary);
        button->setOnPressed([] {});
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Gives focus a known place, so that the click below can be seen not to move it.
        field->setFocus();

        // A mouse click activates the button without taking focus from the text field.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->hasFocus());
        QVERIFY(!button->interactionState().focused);

        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QVERIFY(button->interactionState().focused);

        // Using the mouse hides the keyboard highlight again.
        QTest::mouseClick(button, Qt::LeftButton);
        // This flag stands for the visible highlight and is kept apart from hasFocus(): it goes
        // out on mouse use and is meant for keyboard users.
        QVERIFY(!button->interactionState().focused);
        QTest::keyClick(button, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(field->hasFocus());
        QVERIFY(!button->interactionState().focused);
    }

    void surfaceIsAnAccessibleButton() {
        HezhangButton button(QStringLiteral("开始修复"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("开始修复"));
        // No handler is set yet, and assistive tools must learn that the button does nothing.
        QVERIFY(accessible->state().disabled);
        int count = 0;
        button.setOnPressed([&count] { ++count; });
        // Asked through the interface obtained earlier, so the state has to be read from the
        // button each time and not stored when the interface was made.
        QVERIFY(!accessible->state().disabled);
        // Presses the way a screen reader does, without mouse or key events, and must reach the
        // same handler once.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(count, 1);
    }

    // Plain text reads as static text named by what it shows; a notice says its tone first,
    // and follows a change of its texts.
    void textIsReadable_data() {
        // The tone travels as a plain int and is cast back in the test, as are the other enums of
        // this class, except the accessible role.
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        // With an empty title the message follows the tone word directly, with no stray space.
        QTest::newRow("neutral, message only")
            << int(HezhangTone::neutral) << QString() << QAccessible::StaticText
            << QStringLiteral("提示：请保持手机解锁");
        QTest::newRow("green") << int(HezhangTone::green) << QStringLiteral("已完成")
                               << QAccessible::StaticText
                               << QStringLiteral("提示：已完成 请保持手机解锁");
        // Amber and red are alerts, which a screen reader may announce by itself; neutral and
        // green are plain text.
        QTest::newRow("amber") << int(HezhangTone::amber) << QStringLiteral("请注意")
                               << QAccessible::AlertMessage
                               << QStringLiteral("注意：请注意 请保持手机解锁");
        QTest::newRow("red") << int(HezhangTone::red) << QStringLiteral("修复失败")
                             << QAccessible::AlertMessage
                             << QStringLiteral("错误：修复失败 请保持手机解锁");
    }
    void textIsReadable() {
        QFETCH(int, tone);
        QFETCH(QString, title);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        Notice notice(title, QStringLiteral("请保持手机解锁"), HezhangTone(tone), Glyph::info);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&notice);
        QCOMPARE(element->role(), role);
        QCOMPARE(element->text(QAccessible::Name), name);
        QCOMPARE(element->childCount(), 0); // read once, not again through its labels
        notice.setMessage(QStringLiteral("不要拔掉数据线"));
        // Same interface, new message: the name must be built when asked for, not kept from
        // construction.
        QVERIFY(element->text(QAccessible::Name).endsWith(QStringLiteral("不要拔掉数据线")));

        TextLabel label(title);
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(&label);
        QCOMPARE(text->role(), QAccessible::StaticText);
        QCOMPARE(text->text(QAccessible::Name), title);
        // The role has to follow the flag on an interface that already exists.
        label.setHeading(true);
        QCOMPARE(text->role(), QAccessible::Heading);
    }

    void expandableSectionReportsEachChange() {
        QList<bool> reported;
        ExpandableSection section(QStringLiteral("还是检测不到手机？"),
                                  new TextLabel(QStringLiteral("重新插拔数据线")));
        section.setOnExpansionChanged([&reported](bool expanded) { reported.append(expanded); });
        preview::layOut(&section, 400);
        // The section's height depends on its width because text wraps, so both states are
        // measured at the same 400.
        const int collapsedHeight = section.heightForWidth(400);

        QTest::mouseClick(section.header(), Qt::LeftButton);
        QVERIFY(section.isExpanded());
        // isVisible() also needs every parent to be shown, so layOut() must leave the section
        // shown. isVisibleTo(), used in the next test, asks about the child's own state within the
        // section.
        QVERIFY(section.child()->isVisible());
        QCOMPARE(section.chevronAngle(), 90.0);
        QVERIFY(section.heightForWidth(400) > collapsedHeight);

        QTest::mouseClick(section.header(), Qt::LeftButton);
        QVERIFY(!section.isExpanded());
        QVERIFY(!section.child()->isVisible());
        // Closing must give back exactly the first height, with no leftover space from the body.
        QCOMPARE(section.heightForWidth(400), collapsedHeight);
        QCOMPARE(reported, (QList<bool>{true, false}));
    }

    // Set from outside: a change reports once, a repeat does nothing.
    void expandableSectionSetExpanded() {
        Appearance::instance().forceAnimationsEnabled(false);
        QList<bool> reported;
        ExpandableSection section(QStringLiteral("还是检测不到手机？"),
                                  new TextLabel(QStringLiteral("重新插拔数据线")));
        section.setOnExpansionChanged([&reported](bool expanded) { reported.append(expanded); });
        preview::layOut(&section, 400);
        // The second and fourth values repeat the state before them. Of five calls, the first,
        // third and fifth are changes, which gives the reports true, false, true.
        for (const bool expanded : {true, true, false, false, true}) {
            section.setExpanded(expanded);
            QCOMPARE(section.isExpanded(), expanded);
            QCOMPARE(section.child()->isVisibleTo(&section), expanded);
            QCOMPARE(section.chevronAngle(), expanded ? 90.0 : 0.0);
        }
        QCOMPARE(reported, (QList<bool>{true, false, true}));
    }

    void expandableSectionAnimatesToItsEnd() {
        // Overrides init() for this test; cleanup() releases it again.
        Appearance::instance().forceAnimationsEnabled(true);
        ExpandableSection section(QStringLiteral("高级选项"),
                                  new TextLabel(QStringLiteral("复制诊断日志")));
        preview::layOut(&section, 400);
        section.toggle();
        // The flag and the report change at once; the look follows.
        QVERIFY(section.isExpanded());
        // No event loop has run since toggle(), so the animation cannot have finished yet.
        QVERIFY(section.bodyProgress() < 1.0);
        // The macro runs the event loop while it waits, and the animation needs that to advance.
        QTRY_COMPARE(section.bodyProgress(), 1.0);
        QTRY_COMPARE(section.chevronAngle(), 90.0);
    }

    void noticeFillAndOutline_data() {
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<bool>("outlined");
        // Named directly instead of asking for the current palette: Qt calls data functions before
        // init(), so light is not forced yet at this point.
        const Palette& light = Palette::light();
        QTest::newRow("neutral") << int(HezhangTone::neutral) << false << light.sidebar << true;
        // The one row without an outline, so the test also fails if every notice gets one.
        QTest::newRow("amber") << int(HezhangTone::amber) << false << light.amberTint << false;
        QTest::newRow("prominent neutral")
            << int(HezhangTone::neutral) << true << light.hover << true;
        QTest::newRow("prominent green")
            << int(HezhangTone::green) << true << light.greenTint << true;
    }

    void noticeFillAndOutline() {
        QFETCH(int, tone);
        QFETCH(bool, prominent);
        QFETCH(QColor, fill);
        QFETCH(bool, outlined);
        // An empty title and a short message in a width of 320 leave the right side free of text
        // for sampling.
        Notice notice(QString(), QStringLiteral("提示"), HezhangTone(tone), Glyph::info, prominent);
        const QImage image = preview::render(&notice, 320, 1.0);
        const int middle = image.height() / 2;
        // Eight pixels in from the right at mid-height lies past the outline and away from the
        // rounded corners. At scale 1.0 one image pixel is one layout pixel.
        const QColor inside = image.pixelColor(image.width() - 8, middle);
        const QColor edge = image.pixelColor(0, middle);
        // The notice is drawn on a transparent image, so a translucent tint is read back with
        // rounding and the expected fill goes through the same steps.
        QVERIFY2(near(inside, overTransparent(fill)), qPrintable(describe(inside)));
        // An outline is taken to exist when the leftmost pixel differs from the fill by more than
        // the tolerance in some channel.
        QCOMPARE(!near(edge, inside), outlined);
    }

    void progressStepsStateWords_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("muted");
        QTest::newRow("done") << int(HezhangStatus::done) << QStringLiteral("已完成") << false;
        QTest::newRow("running") << int(HezhangStatus::running) << QStringLiteral("进行中")
                                 << false;
        QTest::newRow("current") << int(HezhangStatus::current) << QStringLiteral("等待中")
                                 << false;
        QTest::newRow("error") << int(HezhangStatus::error) << QStringLiteral("等待中") << false;
        // The word is the same as for `current` and `error`; the muted label is what sets a
        // pending step apart.
        QTest::newRow("pending") << int(HezhangStatus::pending) << QStringLiteral("等待中") << true;
    }

    void progressStepsStateWords() {
        QFETCH(int, status);
        QFETCH(QString, word);
        QFETCH(bool, muted);
        ProgressSteps steps({{QStringLiteral("写入修复授权"), HezhangStatus(status)}});
        QCOMPARE(steps.card()->items().size(), 1);
        // The card hands out plain items, so the cast also checks that a step is built as a
        // ListRow. The null check stops the test before the pointer is used.
        auto* row = qobject_cast<ListRow*>(steps.card()->items().first());
        QVERIFY(row != nullptr);
        auto* trailing = qobject_cast<TextLabel*>(row->trailing());
        QVERIFY(trailing != nullptr);
        QCOMPARE(trailing->text(), word);
        auto* label = qobject_cast<TextLabel*>(row->content());
        QVERIFY(label != nullptr);
        // Reads the colour the label has settled on, which avoids sampling thin text pixels.
        QCOMPARE(label->resolvedColor(),
                 muted ? Palette::light().textMuted : Palette::light().text);
    }

    void shortcutHintFillFollowsButtonVariant_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QColor>("chip");
        const Palette& light = Palette::light();
        // Starts as the accent fill and then becomes the blend, since a pixel shows the mixed
        // colour and not the translucent white. A channel of 0.5 turns into 0.5 × 0.8 + 0.2 = 0.6.
        QColor onAccent = light.accent;
        // onAccentChip is white at 20 % over the accent fill.
        onAccent = QColor::fromRgbF(onAccent.redF() * 0.8 + 0.2, onAccent.greenF() * 0.8 + 0.2,
                                    onAccent.blueF() * 0.8 + 0.2);
        QTest::newRow("primary") << int(HezhangButtonVariant::primary) << onAccent;
        QTest::newRow("secondary") << int(HezhangButtonVariant::secondary) << light.hover;
    }

    void shortcutHintFillFollowsButtonVariant() {
        QFETCH(int, variant);
        QFETCH(QColor, chip);
        HezhangButton button(QStringLiteral("我已允许"), HezhangButtonVariant(variant));
        button.setShortcutHint(QStringLiteral("↵"));
        // Without a handler the button would be drawn at 0.45 opacity and no sampled colour would
        // match.
        button.setOnPressed([] {});
        // Rendered at its preferred width, so the row has no spare room that would shift the chip.
        const QImage image = preview::render(&button, button.sizeHint().width(), 1.0);
        // The chip is the last item of the row, right before the padding; sample its left edge.
        const int chipLeft = image.width() - 14 - 18;
        const QColor sampled = image.pixelColor(chipLeft + 2, image.height() / 2);
        // One step more tolerance than usual, as both the expected blend and the painted one are
        // rounded.
        QVERIFY2(near(sampled, chip, 3), qPrintable(describe(sampled)));
    }

    void forcedBrightnessRecoloursOnNextFrame() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button =
            new HezhangButton(QStringLiteral("检测其他手机"), HezhangButtonVariant::secondary);
        button->setOnPressed([] {});
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Installed after the window is exposed, to keep the first showing out of the count. It is
        // declared after the window and so destroyed before it, and Qt then removes the filter.
        PaintCounter counter;
        button->installEventFilter(&counter);

        Appearance::instance().forceBrightness(Brightness::dark);
        // Waits for a repaint that nothing but the change of brightness asked for; grab() below
        // paints by itself and would hide a missing update.
        QTRY_VERIFY(counter.paints > 0);
        const QImage image = button->grab().toImage();
        // Four pixels in from the left is inside the button but ahead of its text.
        const QColor fill = image.pixelColor(4, image.height() / 2);
        QVERIFY2(near(fill, Palette::dark().surface), qPrintable(describe(fill)));

        // Releasing the force returns to what the platform reports.
        counter.paints = 0;
        Appearance::instance().forceBrightness(std::nullopt);
        const auto platform = Appearance::instance().platformBrightness();
        // On a dark platform lifting the force changes no colour, so no repaint can be demanded
        // there.
        if (platform != Brightness::dark) {
            QTRY_VERIFY(counter.paints > 0);
        }
    }

    // The design's tooltip lies beside its widget, or below it where the window ends on the
    // right; a widget without a tooltip shows none, and a press takes it away.
    void styledToolTipStaysInTheWindow() {
        QWidget window;
        window.resize(300, 200);
        auto* left = new ToolButton(Glyph::help, QStringLiteral("打开连接教程"), {}, &window);
        auto* right = new ToolButton(Glyph::copy, QStringLiteral("复制诊断日志"), {}, &window);
        auto* labelled = new ToolButton(Glyph::copy, QStringLiteral("复制诊断日志"),
                                        QStringLiteral("复制"), &window);
        left->move(20, 20);
        // Leaves 4 pixels between the button and the window's right edge, so the bubble cannot fit
        // beside it and has to go below.
        right->move(300 - right->width() - 4, 20);
        labelled->move(20, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Sends the tooltip event directly instead of waiting out the hover delay, then returns
        // the bubble now visible in the window, or null if there is none.
        auto hover = [](QWidget* w) {
            QHelpEvent event(QEvent::ToolTip, w->rect().center(),
                             w->mapToGlobal(w->rect().center()));
            QApplication::sendEvent(w, &event);
            return ToolTipBubble::visibleIn(w->window());
        };

        ToolTipBubble* tip = hover(left);
        QVERIFY(tip != nullptr);
        QCOMPARE(tip->text(), QStringLiteral("打开连接教程"));
        // Mapped into window coordinates, so that it can be compared with the buttons' geometry
        // whatever the bubble's parent is.
        QRect at(tip->mapTo(&window, QPoint(0, 0)), tip->size());
        QVERIFY(at.left() > left->geometry().right());
        // One pixel of slack, since centres of odd and even heights round differently.
        QVERIFY(qAbs(at.center().y() - left->geometry().center().y()) <= 1);

        tip = hover(right);
        QVERIFY(tip != nullptr);
        QCOMPARE(tip->anchor(), right);
        at = QRect(tip->mapTo(&window, QPoint(0, 0)), tip->size());
        // QRect::bottom() is the last row inside the button, so a greater top means the two do not
        // overlap.
        QVERIFY(at.top() > right->geometry().bottom());
        QVERIFY(window.rect().contains(at));

        // The bubble of the button before is still up at this point, so null also shows that it
        // has been taken away.
        QVERIFY(hover(labelled) == nullptr); // its words are on it already
        hover(left);
        QTest::mousePress(left, Qt::LeftButton);
        QVERIFY(ToolTipBubble::visibleIn(&window) == nullptr);
        // Ends the press, so the button is not left held down when the window goes.
        QTest::mouseRelease(left, Qt::LeftButton);
    }

    // A model code keeps its place in the chip; the name gives way first.
    void connectionChipKeepsTheModelCode() {
        ConnectionChip chip;
        chip.setState(QStringLiteral("Redmi Note 13 5G"), &Palette::green, false);
        // Measured before the code is added, as the base for the comparison below.
        const int nameOnly = chip.sizeHint().width();
        chip.setState(QStringLiteral("Redmi Note 13 5G"), &Palette::green, false,
                      QStringLiteral("23127PN0CC"));
        QVERIFY(chip.sizeHint().width() > nameOnly);
        QCOMPARE(chip.accessibleName(), QStringLiteral("Redmi Note 13 5G，23127PN0CC"));
        // Squeezes the chip, so that the space the code keeps has to come out of the name.
        chip.resize(150, chip.sizeHint().height());
        TextLabel* code = nullptr;
        // Finds the code's label by its text among the chip's children.
        for (TextLabel* label : chip.findChildren<TextLabel*>()) {
            if (label->text() == QStringLiteral("23127PN0CC")) {
                code = label;
            }
        }
        QVERIFY(code != nullptr && code->isVisibleTo(&chip));
        // Still at its full preferred width after the squeeze, so the code is not cut short.
        QCOMPARE(code->width(), code->sizeHint().width());
        chip.setState(QStringLiteral("未连接手机"), &Palette::amber, true);
        // The pointer found earlier is used again after the state changed, so the chip must hide
        // this label and not delete it.
        QVERIFY(!code->isVisibleTo(&chip));
        QCOMPARE(chip.accessibleName(), QStringLiteral("未连接手机"));
    }

    // A command is copied whole, and its text can be selected like any text.
    void commandLineCopiesTheWholeLine() {
        QWidget window;
        window.resize(480, 120);
        const QString command =
            QStringLiteral("sudo apt install android-sdk-platform-tools-common");
        auto* line = new CommandLine(command, &window);
        line->setGeometry(10, 10, 460, line->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Puts other text on the clipboard first, so the comparison cannot pass on something left
        // there before.
        QApplication::clipboard()->setText(QStringLiteral("earlier text"));
        // Triggers the copy without mouse events; both the clipboard and the toast are checked
        // straight afterwards.
        line->copyButton()->activate();
        QCOMPARE(QApplication::clipboard()->text(), command);
        const QList<CopiedToast*> toasts = CopiedToast::visibleIn(&window);
        // Exactly one toast: a single copy must not report itself twice.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->text(), QStringLiteral("命令已复制"));
        // Read-only still allows selecting, which a disabled field would not.
        QVERIFY(line->field()->isReadOnly());
        line->field()->selectAll();
        QCOMPARE(line->field()->selectedText(), command);
    }

    void overlayScrollBarShowsWhileScrolling() {
        ScrollArea area;
        auto* content = new QWidget;
        // 1000 pixels of content in an area 200 high give a scroll range of roughly 800, so the
        // value 300 set below is not clamped.
        content->setFixedHeight(1000);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.overlay()->opacity(), 0.0);
        area.verticalScrollBar()->setValue(300);
        // Full opacity at once, without a fade, because init() turned animations off.
        QCOMPARE(area.overlay()->opacity(), 1.0);
        QVERIFY(!area.overlay()->thumbRect().isEmpty());
        // The bar hides again by itself after a pause; five seconds leaves room for that on a slow
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(area.overlay()->opacity(), 0.0, 5000);
    }
};

// Creates a QApplication, which widgets, clipboard and focus need, so a Qt platform plugin must be
// available where this runs.
QTEST_MAIN(DesignComponentsTest)
#include "test_components.moc"

// Scenes of the design system: every component in each of its states.
#include "Board.h"
#include "SceneRegistry.h"

#include "design/Badges.h"
#include "design/ExpandableSection.h"
#include "design/Glyph.h"
#include "design/GlyphTile.h"
#include "design/HezhangButton.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Notice.h"
#include "design/Preview.h"
#include "design/ScrollArea.h"
#include "design/Sheet.h"
#include "design/ShortcutHint.h"
#include "design/StageHeader.h"
#include "design/StatusIcon.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"

#include "design/Appearance.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hezhang::gallery {

namespace {

// The table headers for stateRow. They are matched to its widgets by position only, so the order
// must stay the same as in the list stateRow returns.
const QStringList kStateColumns{QStringLiteral("enabled"), QStringLiteral("hovered"),
                                QStringLiteral("pressed"), QStringLiteral("focused"),
                                QStringLiteral("disabled")};

// Serves as the handler wherever a scene needs a control that has an action but must do nothing
// when used.
void noop() {}

// The status drawing enlarged, to check its geometry.
class MagnifiedStatus : public QWidget {
public:
    // The drawing occupies a 14 by 14 unit square, so the widget is that square times the scale: a
    // scale of 4 gives 56 by 56 pixels.
    MagnifiedStatus(HezhangStatus status, int scale) : m_status(status), m_scale(scale) {
        setFixedSize(14 * scale, 14 * scale);
        followAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Scaling the painter lets paintStatus keep working in its 14 by 14 coordinates. The
        // shapes are drawn again at the larger size instead of a small picture being stretched, so
        // details of the geometry stay sharp.
        painter.scale(m_scale, m_scale);
        // The palette is fetched on each paint and not stored, so a repaint after an appearance
        // change picks up the new colours.
        StatusIcon::paintStatus(painter, QRectF(0, 0, 14, 14), m_status, currentPalette());
    }

private:
    HezhangStatus m_status;
    int m_scale;
};

// One control per interaction state, the states applied once the board is laid out.
QList<QWidget*> stateRow(Board* board,
                         const std::function<InteractiveSurface*(bool enabled)>& make) {
    // Five separate controls are made because all the states are visible side by side at once. The
    // factory is called with true four times and with false once; hovered, pressed and focused
    // start out as ordinary enabled controls and differ only after the step below has run.
    auto* enabled = make(true);
    auto* hovered = make(true);
    auto* pressed = make(true);
    auto* focused = make(true);
    auto* disabled = make(false);
    // The pointers are captured by value because these local variables are gone when the step
    // runs. The controls themselves must still exist then, which holds as long as they stay in the
    // board that stores the step.
    board->afterLayout([=] {
        preview::hover(hovered);
        preview::press(pressed);
        preview::focusByKeyboard(focused);
    });
    // The order must match kStateColumns, since addTable pairs cells with headers by index alone.
    return {enabled, hovered, pressed, focused, disabled};
}

// Builds one button for a table cell or a line. There is no explicit call to disable it: passing
// enabled as false only leaves out the handler and the hint, so the disabled look in the last
// column depends on a button without a handler.
HezhangButton* button(const QString& label, HezhangButtonVariant variant, bool enabled,
                      Glyph icon = Glyph::none, const QString& hint = {}) {
    auto* b = new HezhangButton(label, variant);
    b->setIcon(icon);
    // A disabled control shows no keyboard hint.
    b->setShortcutHint(enabled ? hint : QString());
    if (enabled) {
        b->setOnPressed(noop);
    }
    return b;
}

// Shows both button variants with and without icons and hints, then two buttons squeezed below
// their natural width. Like the other scene functions, it returns a board without a parent, so the
// caller takes ownership; the widgets added to the board become its children through the layouts.
Board* buttonsScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("HezhangButton"));
    using V = HezhangButtonVariant;
    // The row list is an argument, so the stateRow calls finish before addTable starts. By then
    // each of the six rows has already registered its own step on the board, while its controls
    // get their parent only when the grid joins the column.
    board->addTable(
        kStateColumns,
        {
            {QStringLiteral("primary"),
             stateRow(board,
                      [](bool e) { return button(QStringLiteral("开始修复"), V::primary, e); })},
            {QStringLiteral("primary + hint"),
             stateRow(board,
                      [](bool e) {
                          return button(QStringLiteral("开始修复"), V::primary, e, Glyph::none,
                                        QStringLiteral("↵"));
                      })},
            {QStringLiteral("primary + icon"),
             stateRow(board,
                      [](bool e) {
                          return button(QStringLiteral("重新检测"), V::primary, e, Glyph::refresh,
                                        QStringLiteral("Ctrl+R"));
                      })},
            {QStringLiteral("secondary"), stateRow(board,
                                                   [](bool e) {
                                                       return button(QStringLiteral("检测其他手机"),
                                                                     V::secondary, e);
                                                   })},
            {QStringLiteral("secondary + icon"), stateRow(board,
                                                          [](bool e) {
                                                              return button(
                                                                  QStringLiteral("打开连接教程"),
                                                                  V::secondary, e, Glyph::book);
                                                          })},
            {QStringLiteral("secondary + hint"),
             stateRow(board,
                      [](bool e) {
                          return button(QStringLiteral("我已允许"), V::secondary, e, Glyph::none,
                                        QStringLiteral("↵"));
                      })},
        });
    board->addHeading(QStringLiteral("Narrow: the label gives way"));
    auto* narrow = button(QStringLiteral("安装好了，重新检测"), V::primary, true, Glyph::none,
                          QStringLiteral("↵"));
    // A fixed width overrides the size the button would ask for, which leaves the label, and not
    // the layout, to absorb the shortage. One button carries a hint and the other an icon, so both
    // extras are seen competing with the text for space.
    narrow->setFixedWidth(130);
    auto* narrowSecondary = button(QStringLiteral("复制诊断日志"), V::secondary, true, Glyph::copy);
    narrowSecondary->setFixedWidth(100);
    // With an empty caption addLine adds no caption label at all, so these buttons start at the
    // left edge and not at the column where captioned content begins.
    board->addLine(QString(), {narrow, narrowSecondary});
    return board;
}

// Shows hints, tool buttons and links. Hints are plain samples on a line, while the two kinds of
// button go through stateRow. Their factories are written out in place because button() builds
// only HezhangButton.
Board* controlsScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("ShortcutHint"));
    board->addLine(QStringLiteral("plain"), {new ShortcutHint(QStringLiteral("Ctrl+R")),
                                             new ShortcutHint(QStringLiteral("↵"))});
    board->addHeading(QStringLiteral("ToolButton"));
    board->addTable(
        kStateColumns,
        {
            {QStringLiteral("glyph"), stateRow(board,
                                               [](bool e) {
                                                   auto* b = new ToolButton(Glyph::close,
                                                                            QStringLiteral("关闭"));
                                                   // The same rule as in button(): the handler is set
                                                   // only for an enabled control, and nothing else
                                                   // tells the two apart.
                                                   if (e) {
                                                       b->setOnPressed(noop);
                                                   }
                                                   return b;
                                               })},
            {QStringLiteral("glyph + label"),
             stateRow(board,
                      [](bool e) {
                          auto* b = new ToolButton(Glyph::copy, QStringLiteral("复制诊断日志"),
                                                   QStringLiteral("复制"));
                          if (e) {
                              b->setOnPressed(noop);
                          }
                          return b;
                      })},
            {QStringLiteral("help"), stateRow(board,
                                              [](bool e) {
                                                  auto* b = new ToolButton(
                                                      Glyph::help, QStringLiteral("打开连接教程"));
                                                  if (e) {
                                                      b->setOnPressed(noop);
                                                  }
                                                  return b;
                                              })},
        });
    board->addHeading(QStringLiteral("LinkButton"));
    // The lambda returns a LinkButton pointer, which converts to the InteractiveSurface pointer
    // stateRow expects. This works only while LinkButton derives from InteractiveSurface. Its
    // handler is set through setOnTap, unlike the setOnPressed of the other controls.
    board->addTable(kStateColumns, {{QStringLiteral("link"), stateRow(board, [](bool e) {
                                         auto* link = new LinkButton(QStringLiteral("查看教程"));
                                         if (e) {
                                             link->setOnTap(noop);
                                         }
                                         return link;
                                     })}});
    return board;
}

// Shows badges, status icons, numbers and dots. None of them goes through stateRow, so this scene
// registers no steps to run after layout.
Board* badgesScene() {
    auto* board = new Board;
    const QList<QPair<QString, HezhangTone>> tones{
        {QStringLiteral("neutral"), HezhangTone::neutral},
        {QStringLiteral("blue"), HezhangTone::blue},
        {QStringLiteral("green"), HezhangTone::green},
        {QStringLiteral("amber"), HezhangTone::amber},
        {QStringLiteral("red"), HezhangTone::red}};
    board->addHeading(QStringLiteral("ToneBadge"));
    // Both lists are filled in the same pass, so a given tone has the same position on the two
    // lines and can be compared from one to the other.
    QList<QWidget*> plain;
    QList<QWidget*> withGlyph;
    for (const auto& [name, tone] : tones) {
        // The tone's name doubles as the badge text, except for neutral, which shows a sample
        // label instead. The comparison is with the name in the list above, so renaming that entry
        // would silently drop the sample.
        plain.append(new ToneBadge(
            name == QStringLiteral("neutral") ? QStringLiteral("待修复") : name, tone));
        withGlyph.append(new ToneBadge(QStringLiteral("已验证"), tone, Glyph::check));
    }
    board->addLine(QStringLiteral("label"), plain);
    board->addLine(QStringLiteral("glyph + label"), withGlyph);
    board->addLine(QStringLiteral("in use"),
                   {new ToneBadge(QStringLiteral("满足要求"), HezhangTone::green, Glyph::check),
                    new ToneBadge(QStringLiteral("需要更新"), HezhangTone::amber),
                    new ToneBadge(QStringLiteral("未安装"), HezhangTone::amber),
                    new ToneBadge(QStringLiteral("MIUI / HyperOS"), HezhangTone::blue)});

    board->addHeading(QStringLiteral("StatusIcon"));
    // The columns are statuses and not interaction states, so the cells must follow the order of
    // these headers and kStateColumns does not apply.
    board->addTable({QStringLiteral("done"), QStringLiteral("current"), QStringLiteral("pending"),
                     QStringLiteral("error"), QStringLiteral("running")},
                    {{QStringLiteral("14 px"),
                      {new StatusIcon(HezhangStatus::done), new StatusIcon(HezhangStatus::current),
                       new StatusIcon(HezhangStatus::pending), new StatusIcon(HezhangStatus::error),
                       new StatusIcon(HezhangStatus::running)}}});

    QList<QWidget*> magnified;
    // The running status is left out of the enlarged line and appears only in the 14 px table
    // above, so this line has four drawings and not five.
    for (HezhangStatus status : {HezhangStatus::done, HezhangStatus::current,
                                 HezhangStatus::pending, HezhangStatus::error}) {
        magnified.append(new MagnifiedStatus(status, 4));
    }
    board->addLine(QStringLiteral("4x, drawing"), magnified);

    board->addHeading(QStringLiteral("NumberBadge, Dot"));
    board->addLine(QStringLiteral("numbers"), {new NumberBadge(1), new NumberBadge(2),
                                               new NumberBadge(3), new NumberBadge(12)});
    // A pointer to a Palette member names a colour slot and not a colour value. The same argument
    // can therefore be resolved against a light or a dark palette.
    board->addLine(QStringLiteral("dots"),
                   {new Dot(&Palette::textMuted, 5), new Dot(&Palette::green, 7),
                    new Dot(&Palette::amber, 7), new Dot(&Palette::red, 7),
                    new Dot(&Palette::accent, 10)});
    return board;
}

// Covers the common row of a label, plain text and an optional widget at the end. Rows whose
// content needs its own text role or several widgets are built by hand in listScene.
ListRow* infoRow(const QString& label, const QString& content, QWidget* trailing = nullptr) {
    auto* row = new ListRow;
    row->setLabel(label);
    row->setContentText(content);
    // Without a trailing widget the setter is not called at all, so the row keeps its initial
    // state.
    if (trailing != nullptr) {
        row->setTrailing(trailing);
    }
    return row;
}

// Shows three uses of ListCard: label rows, numbered steps and a checklist. Each card is filled
// completely before it is added to the board at full width.
Board* listScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("ListCard with label rows"));
    auto* info = new ListCard;
    {
        // Built by hand because the content is two labels in different text roles, which infoRow
        // cannot express with its single string.
        auto* device = new ListRow;
        device->setLabel(QStringLiteral("设备"));
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        // A layout set on a plain widget starts with the margins of the style. They are cleared so
        // that this text lines up with the rows that use setContentText.
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new TextLabel(QStringLiteral("Xiaomi 23127PN0CC")));
        line->addWidget(new TextLabel(QStringLiteral("••••CDEF"),
                                      text::monospace().withColor(&Palette::textMuted)));
        // The stretch takes the remaining width, so the two labels stay together at the left with
        // the 8 pixel gap and do not spread across the row.
        line->addStretch(1);
        device->setContent(content);
        info->addChild(device);
    }
    info->addChild(infoRow(QStringLiteral("系统"), QStringLiteral("Android 14 · HyperOS 1")));
    {
        // Also built by hand, since the version number needs a monospace label as content and
        // infoRow sets only plain text.
        auto* version = new ListRow;
        version->setLabel(QStringLiteral("禾账"));
        version->setContent(new TextLabel(QStringLiteral("4.5.3-1250"),
                                          text::monospace().withColor(&Palette::text)));
        version->setTrailing(
            new ToneBadge(QStringLiteral("满足要求"), HezhangTone::green, Glyph::check));
        info->addChild(version);
    }
    info->addChild(infoRow(QStringLiteral("自动恢复"), QStringLiteral("尚未开启"),
                           new ToneBadge(QStringLiteral("待修复"), HezhangTone::neutral)));
    info->addChild(infoRow(QStringLiteral("在禾账中确认"),
                           QStringLiteral("设置 → 自动记账 → 高级修复，显示“已授权”")));
    board->addFull(info);

    board->addHeading(QStringLiteral("Numbered steps"));
    auto* steps = new ListCard;
    const QStringList texts{
        QStringLiteral("勾选“始终允许使用这台计算机进行调试”"),
        QStringLiteral("点击“允许”，然后保持手机解锁"),
        QStringLiteral("进入“系统管理（或系统管理与升级）→ 开发者选项”，再打开“USB "
                       "调试”。如果没有看到授权询问，请重新插拔数据线并保持手机解锁。")};
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new ListRow;
        // The index starts at 0 and the steps at 1, so the three texts get the numbers 1, 2 and 3.
        row->setLeading(new NumberBadge(i + 1));
        row->setContentText(texts[i]);
        steps->addChild(row);
    }
    board->addFull(steps);

    board->addHeading(QStringLiteral("Checklist rows with a link"));
    auto* checklist = new ListCard;
    const QList<std::pair<QString, QString>> checks{
        {QStringLiteral("使用支持数据传输的数据线"), QStringLiteral("部分充电线无法连接设备")},
        {QStringLiteral("打开手机的 USB 调试"),
         QStringLiteral("在开发者选项中开启，不同品牌位置不同")}};
    for (int i = 0; i < checks.size(); ++i) {
        auto* row = new ListRow;
        row->setLeading(new StatusIcon(HezhangStatus::pending));
        // Title and hint are stacked in a widget of their own because the row takes a single
        // content widget. With margins and spacing at zero, the two lines read as one block.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* title = new TextLabel(checks[i].first);
        // Wrapping lets a long title break onto another line; without it the label would ask for
        // its full text width, which matters at the smaller size this scene is registered with.
        title->setWrap(true);
        auto* hint = new TextLabel(checks[i].second, text::caption());
        hint->setWrap(true);
        column->addWidget(title);
        column->addWidget(hint);
        row->setContent(content);
        // Only the second of the two rows gets a link, so a row with a trailing control can be
        // compared with one that has none. The test is on position, so reordering the checks moves
        // the link to another text.
        if (i == 1) {
            auto* link = new LinkButton(QStringLiteral("查看教程"));
            link->setOnTap(noop);
            row->setTrailing(link);
        }
        checklist->addChild(row);
    }
    board->addFull(checklist);
    return board;
}

// Shows notices in the ordinary form and then in the prominent one, across several tones. The
// headings only label the groups; the form itself is chosen by the last constructor argument.
Board* noticesScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("Notice"));
    // The first argument is the title. An empty one gives a notice with only a message, as in the
    // next notice too, while those after it have both.
    board->addFull(new Notice({},
                              QStringLiteral("请先在手机应用商店或禾账官网安装禾账。安装完成后，点"
                                             "击下方“安装好了，重新检测”继续，无需重新打开助手。"),
                              HezhangTone::neutral, Glyph::info));
    board->addFull(new Notice({}, QStringLiteral("完成前请不要拔掉数据线，也不要锁定手机"),
                              HezhangTone::amber, Glyph::warning));
    board->addFull(new Notice(QStringLiteral("蓝色标题"),
                              QStringLiteral("带标题的提示，消息使用语气的前景色。"),
                              HezhangTone::blue, Glyph::info));
    board->addFull(new Notice(QStringLiteral("授权已被拒绝"),
                              QStringLiteral("请在手机上打开“USB 调试（安全设置）”后重试。"),
                              HezhangTone::red, Glyph::error));
    board->addFull(new Notice(QStringLiteral("中性标题"),
                              QStringLiteral("中性提示的标题使用正文颜色。"), HezhangTone::neutral,
                              Glyph::info));
    board->addHeading(QStringLiteral("Notice, prominent"));
    // The final true selects the prominent form. The three notices of this group pass it, and
    // those above leave the argument at its default.
    board->addFull(new Notice(QStringLiteral("接下来就交给禾账哦"),
                              QStringLiteral("现在可以断开手机，并关闭 USB "
                                             "调试和开发者模式，已经授予的权限不会受影响。这个助手"
                                             "也完成使命啦，不再需要时可以直接删除。"),
                              HezhangTone::green, Glyph::sparkle, true));
    board->addFull(new Notice(QStringLiteral("中性醒目提示"),
                              QStringLiteral("醒目的中性提示使用悬停色填充。"),
                              HezhangTone::neutral, Glyph::info, true));
    board->addFull(new Notice(QStringLiteral("醒目的红色提示"),
                              QStringLiteral("轮廓为前景色的 35%。"), HezhangTone::red,
                              Glyph::error, true));
    return board;
}

// Shows one sample line for each text role, with the name of the role as caption, and then a
// bullet list.
Board* textScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("Text roles"));
    const QList<std::pair<QString, TextRole>> roles{
        {QStringLiteral("title"), text::title()},
        {QStringLiteral("base"), text::base()},
        {QStringLiteral("emphasis"), text::emphasis()},
        {QStringLiteral("secondary"), text::secondary()},
        {QStringLiteral("small secondary"), text::smallSecondary()},
        {QStringLiteral("section label"), text::sectionLabel()},
        {QStringLiteral("caption"), text::caption()},
        {QStringLiteral("monospace"), text::monospace()},
    };
    for (const auto& [name, role] : roles) {
        // The sample depends on the role's own flag and not on its name, so another monospace role
        // added to the list would also get the log-like text. The other roles get a sentence that
        // mixes Chinese, Latin letters and digits, which shows how the scripts sit together on a
        // line.
        const QString sample = role.monospace
                                   ? QStringLiteral("12:04:31.207  adb -s ••••CDEF shell pm grant")
                                   : QStringLiteral("手机已连接，可以开始修复 Ridi 4.5.1");
        board->addLine(name, {new TextLabel(sample, role)});
    }
    board->addHeading(QStringLiteral("BulletList"));
    // The last item is much longer than the others, so at a narrow width it shows how a wrapped
    // item aligns with its bullet.
    board->addFull(new BulletList(
        {QStringLiteral("确认数据线支持传输数据，而不仅是充电"),
         QStringLiteral("在手机通知栏中，将 USB 用途改为“传输文件”"),
         QStringLiteral("重新插拔数据线，或更换电脑上的 USB "
                        "接口；如果仍然检测不到，请换一台电脑或换一根数据线再试一次。")}));
    return board;
}

// Returns a new section with its own bullet list on each call, because a widget can have only one
// place in a layout and the scene shows four copies.
ExpandableSection* helpSection(bool expanded) {
    auto* section = new ExpandableSection(
        QStringLiteral("还是检测不到手机？"),
        new BulletList({QStringLiteral("确认数据线支持传输数据，而不仅是充电"),
                        QStringLiteral("在手机通知栏中，将 USB 用途改为“传输文件”"),
                        QStringLiteral("重新插拔数据线，或更换电脑上的 USB 接口")}));
    section->setExpanded(expanded);
    return section;
}

// Shows three collapsed sections that differ only in interaction state, then an expanded one. The
// first section is never kept in a variable because no state is applied to it.
Board* expandableScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("ExpandableSection: collapsed, hovered, focused"));
    auto* hovered = helpSection(false);
    auto* focused = helpSection(false);
    board->addFull(helpSection(false));
    board->addFull(hovered);
    board->addFull(focused);
    // The states go to the header of each section and not to the section itself, as the header is
    // the part that reacts to the pointer and the keyboard. As in stateRow, the pointers are
    // copied into the step.
    board->afterLayout([=] {
        preview::hover(hovered->header());
        preview::focusByKeyboard(focused->header());
    });
    board->addHeading(QStringLiteral("ExpandableSection: expanded"));
    board->addFull(helpSection(true));
    return board;
}

// Shows two sheets put together from a header, a middle part and a footer, followed by stage
// headers in the five tones.
Board* sheetScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("SheetHeader and SheetFooter"));
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    // Margins and spacing are cleared so that header, body and footer touch each other and run to
    // the edges of the sheet; any gap would show the board behind them.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SheetHeader(
        QStringLiteral("诊断日志"),
        QStringLiteral("反馈问题时，复制下面的内容发给我们。已隐藏设备序列号和电脑用户名。"),
        noop));
    auto* body = new TextLabel(QStringLiteral("暂时没有诊断日志。"), text::monospace());
    body->setContentsMargins(0, 0, 0, 0);
    // The text is a single short line, so the minimum height gives the body enough room for the
    // centring below to be visible.
    body->setMinimumHeight(60);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    auto* copy = new HezhangButton(QStringLiteral("复制诊断日志"));
    copy->setIcon(Glyph::copy);
    copy->setOnPressed(noop);
    // The null first argument leaves the footer without a leading widget. The second sheet passes
    // a caption label in the same place, so both forms can be compared.
    column->addWidget(new SheetFooter(nullptr, {copy}));
    board->addFull(sheet);

    auto* sheet2 = new QWidget;
    auto* column2 = new QVBoxLayout(sheet2);
    column2->setContentsMargins(0, 0, 0, 0);
    column2->setSpacing(0);
    column2->addWidget(new SheetHeader(
        QStringLiteral("连接教程"), QStringLiteral("选择手机品牌，按照步骤打开 USB 调试"), noop));
    // An empty gap of 40 pixels stands where the body would be, since this sheet is only about its
    // header and footer.
    column2->addSpacing(40);
    auto* recheck = new HezhangButton(QStringLiteral("设置好了，重新检测"));
    recheck->setOnPressed(noop);
    column2->addWidget(new SheetFooter(
        new TextLabel(QStringLiteral("完成设置后，请保持手机解锁并连接电脑"), text::caption()),
        {recheck}));
    board->addFull(sheet2);

    board->addHeading(QStringLiteral("StageHeader"));
    board->addFull(new StageHeader(
        Glyph::phone, HezhangTone::neutral, false, QStringLiteral("连接你的 Android 手机"),
        QStringLiteral("使用数据线连接电脑。识别成功后，会自动进入下一步。")));
    board->addFull(new StageHeader(Glyph::phone, HezhangTone::blue, true,
                                   QStringLiteral("正在查找手机"),
                                   QStringLiteral("请使用数据线连接 Android 手机。")));
    board->addFull(new StageHeader(Glyph::unstableLink, HezhangTone::amber, false,
                                   QStringLiteral("手机连接不稳定"),
                                   QStringLiteral("请拔下数据线后重新连接，并保持手机解锁。")));
    board->addFull(new StageHeader(
        Glyph::checkCircle, HezhangTone::green, false, QStringLiteral("禾账已开启自动恢复能力"),
        QStringLiteral(
            "修复已完成，授权状态已经过验证。之后无障碍服务被系统关闭时，禾账会尝试自动恢复。")));
    board->addFull(new StageHeader(Glyph::error, HezhangTone::red, false,
                                   QStringLiteral("暂时无法完成修复"),
                                   QStringLiteral("请恢复手机连接后重新检测。")));
    return board;
}

// Shows a list as it looks partway through a repair, with two steps done and one running, and then
// a list that puts the five statuses under each other.
Board* progressScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("ProgressSteps"));
    board->addFull(new ProgressSteps({{QStringLiteral("确认手机连接"), HezhangStatus::done},
                                      {QStringLiteral("检查禾账状态"), HezhangStatus::done},
                                      {QStringLiteral("写入修复授权"), HezhangStatus::running}}));
    board->addHeading(QStringLiteral("Every status"));
    board->addFull(new ProgressSteps({{QStringLiteral("done"), HezhangStatus::done},
                                      {QStringLiteral("current"), HezhangStatus::current},
                                      {QStringLiteral("pending"), HezhangStatus::pending},
                                      {QStringLiteral("error"), HezhangStatus::error},
                                      {QStringLiteral("running"), HezhangStatus::running}}));
    return board;
}

// Shows a scroll area moved away from its top. The area's height is fixed below that of its
// content, because without overflow the scroll range is zero and the step at the end would change
// nothing.
Board* scrollScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("ScrollArea: overlay scrollbar while scrolling"));
    auto* area = new ScrollArea;
    area->setFixedHeight(180);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 1; i <= 14; ++i) {
        column->addWidget(new TextLabel(
            QStringLiteral("12:04:%1.207  第 %2 行诊断日志").arg(i, 2, 10, QLatin1Char('0')).arg(i),
            text::monospace()));
    }
    area->setWidget(content);
    board->addFull(area);
    // The maximum is known only after the content has been laid out, so the position is set in a
    // step and not while building. The division is on integers: a maximum of 100 scrolls to 33.
    board->afterLayout(
        [area] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 3); });
    return board;
}

// Shows the listed glyphs at three sizes and then one glyph on a tile in each of the five tones.
// The glyph list is written out by hand, so a new glyph appears in the scene only when it is added
// there.
Board* glyphsScene() {
    auto* board = new Board;
    board->addHeading(QStringLiteral("Glyphs"));
    const QList<Glyph> glyphs{Glyph::check,        Glyph::checkCircle,  Glyph::warning,
                              Glyph::close,        Glyph::chevronRight, Glyph::arrowRight,
                              Glyph::info,         Glyph::book,         Glyph::phone,
                              Glyph::unstableLink, Glyph::exclamation,  Glyph::error,
                              Glyph::copy,         Glyph::revoke,       Glyph::help,
                              Glyph::log,          Glyph::lock,         Glyph::appMissing,
                              Glyph::update,       Glyph::refresh,      Glyph::sparkle};
    // New icons are created for each size, as the size is fixed at construction. The glyph order
    // is the same on the three lines.
    for (int size : {14, 16, 22}) {
        QList<QWidget*> line;
        for (Glyph glyph : glyphs) {
            line.append(new GlyphIcon(glyph, size, &Palette::text));
        }
        board->addLine(QStringLiteral("%1 px").arg(size), line);
    }
    board->addHeading(QStringLiteral("GlyphTile"));
    QList<QWidget*> tiles;
    for (HezhangTone tone : {HezhangTone::neutral, HezhangTone::blue, HezhangTone::green,
                             HezhangTone::amber, HezhangTone::red}) {
        auto* tile = new GlyphTile(44, 22, 10);
        // Fill and glyph colour both come from the same tone, so a tile shows whether a tone's
        // foreground stands out on its own tint.
        tile->setFill(toneTint(tone));
        tile->setGlyph(Glyph::phone, toneForeground(tone));
        tiles.append(tile);
    }
    board->addLine(QStringLiteral("tones"), tiles);
    return board;
}

} // namespace

// Makes the scenes available to the gallery. The scene functions are local to this source file, so
// the registry is the way to reach them from elsewhere. They are passed without being called, so
// building these entries creates no widgets.
void registerDesignScenes(SceneRegistry& registry) {
    registry.add({QStringLiteral("buttons"), QStringLiteral("Buttons"), {1000}, buttonsScene});
    registry.add({QStringLiteral("controls"),
                  QStringLiteral("Hints, tool buttons and links"),
                  {760},
                  controlsScene});
    registry.add(
        {QStringLiteral("badges"), QStringLiteral("Badges and status icons"), {760}, badgesScene});
    registry.add(
        {QStringLiteral("lists"), QStringLiteral("Cards and rows"), {640, 420}, listScene});
    registry.add({QStringLiteral("notices"), QStringLiteral("Notices"), {640, 420}, noticesScene});
    registry.add({QStringLiteral("text"),
                  QStringLiteral("Text roles and bullet lists"),
                  {640, 420},
                  textScene});
    registry.add({QStringLiteral("expandable"),
                  QStringLiteral("Expandable sections"),
                  {640},
                  expandableScene});
    registry.add({QStringLiteral("sheets"),
                  QStringLiteral("Sheet bars and stage headers"),
                  {640, 420},
                  sheetScene});
    registry.add(
        {QStringLiteral("progress"), QStringLiteral("Progress steps"), {640}, progressScene});
    registry.add(
        {QStringLiteral("scroll"), QStringLiteral("Overlay scrollbar"), {640}, scrollScene});
    registry.add(
        {QStringLiteral("glyphs"), QStringLiteral("Glyphs and tiles"), {760}, glyphsScene});
}

} // namespace hezhang::gallery

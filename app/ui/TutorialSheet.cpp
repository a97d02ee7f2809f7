/*
 * Builds the modal tutorial that shows, brand by brand, how to switch on USB debugging.
 * openTutorialSheet takes the starting brand from the controller's model and hands a TutorialSheet
 * to ModalHost; the sheet stacks a header, a BrandGuideView and a footer button. BrandGuideView
 * owns the selected brand: a tab's tap comes back through a callback to selectBrand, which updates
 * the bar and swaps in a newly built guide column. Crossing the width limit replaces the tab bar
 * but keeps the column. Tabs are matched to brands by position, so they rely on the order of
 * brandGuides().
 */
#include "ui/TutorialSheet.h"

#include "core/AssistantController.h"
#include "design/Appearance.h"
#include "design/Badges.h"
#include "design/ExpandableSection.h"
#include "design/HezhangButton.h"
#include "design/ListCard.h"
#include "design/ListRow.h"
#include "design/Metrics.h"
#include "design/ModalHost.h"
#include "design/Notice.h"
#include "design/ScrollArea.h"
#include "design/Sheet.h"
#include "design/TextLabel.h"
#include "guide/Troubleshooting.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QtMath>
#include <QVBoxLayout>

namespace hezhang {

using namespace metrics;

namespace {
constexpr int kTabHeightWide = 34;
constexpr int kTabHeightCompact = 32;
constexpr int kTabPaddingX = 12;
constexpr int kBarPadding = 8;
constexpr int kGuidePaddingX = 24;
constexpr int kGuidePaddingY = 20;
constexpr int kStepDot = 5;

QFont tabFont(bool selected) {
    return text::base().withWeight(selected ? 500 : 400).font();
}
} // namespace

BrandTab::BrandTab(const QString& label, bool compact, QWidget* parent)
    : InteractiveSurface(parent), m_label(label), m_compact(compact) {
    setAccessibilityLabel(label);
    // A compact tab keeps its hinted width, so a long row overflows into scrolling instead of
    // being squeezed. In the wide column a tab may stretch or shrink with the layout.
    setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BrandTab::setSelected(bool selected) {
    // The bar calls this on each of its tabs for every change of brand; the early return limits
    // relayout and repaint to the tabs whose state really changes.
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    updateGeometry();
    update();
}

QSize BrandTab::sizeHint() const {
    // Measured in the heavier weight so that selecting a tab does not shift the strip.
    const QFontMetricsF metrics(tabFont(true));
    // Rounded up so that a fractional text width is not cut: a label 40.3 px wide gives 24 + 40.3
    // = 64.3, hence 65.
    return QSize(qCeil(2 * kTabPaddingX + metrics.horizontalAdvance(m_label)),
                 m_compact ? kTabHeightCompact : kTabHeightWide);
}

void BrandTab::paintSurface(QPainter& painter, const InteractionState& state) {
    const Palette& palette = currentPalette();
    const QRectF box(rect());
    if (m_selected || state.hovered) {
        // Selection wins over hover, so pointing at the selected tab does not change its fill.
        paintControlFill(painter, box, m_selected ? palette.selected : palette.hover);
    }
    if (state.focused) {
        paintFocusRing(painter, box, palette.accent);
    }
    const QFont font = tabFont(m_selected);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(m_selected || state.hovered ? palette.text : palette.textSecondary);
    // Centres the ascent-to-descent box on the tab. With height 34, ascent 12 and descent 4 the
    // baseline is 17 + 4 = 21, so the text spans 9 to 25, around the middle at 17.
    const qreal baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
    const QString shown =
        metrics.elidedText(m_label, Qt::ElideRight, qMax(0, width() - 2 * kTabPaddingX));
    // Compact tabs are centred because their width was measured in the heavier weight, which can
    // leave slack around a regular label. Wide tabs start at the padding, in line with the heading
    // above them.
    const qreal x =
        m_compact ? (width() - metrics.horizontalAdvance(shown)) / 2 : qreal(kTabPaddingX);
    painter.drawText(QPointF(x, baseline), shown);
}

BrandTabBar::BrandTabBar(PhoneBrand selected, bool compact,
                         std::function<void(PhoneBrand)> onSelect, QWidget* parent)
    : QWidget(parent), m_compact(compact) {
    followAppearance(this);
    QWidget* holder = this;
    QBoxLayout* tabsLayout = nullptr;
    if (compact) {
        setFixedHeight(kCompactHeight);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 1); // above the bottom line
        m_strip = new ScrollArea(Qt::Horizontal);
        outer->addWidget(m_strip);
        holder = new QWidget;
        tabsLayout = new QHBoxLayout(holder);
        tabsLayout->setContentsMargins(kBarPadding, 0, kBarPadding, 0);
        tabsLayout->setSpacing(2);
    } else {
        setFixedWidth(kWideWidth);
        tabsLayout = new QVBoxLayout(this);
        // The right margin is 1 px larger to keep the tabs off the line paintEvent draws on that
        // edge. A tab is thus 160 - 8 - 9 = 143 px wide, with 119 px for its text.
        tabsLayout->setContentsMargins(kBarPadding, 14, kBarPadding + 1, kBarPadding);
        tabsLayout->setSpacing(2);
        auto* heading = new TextLabel(QStringLiteral("手机品牌"), text::sectionLabel());
        auto* headingRow = new QHBoxLayout;
        // Indented by the tab padding so that the heading starts at the same x as the labels below
        // it.
        headingRow->setContentsMargins(kTabPaddingX, 0, 0, 6);
        headingRow->addWidget(heading);
        tabsLayout->addLayout(headingRow);
    }
    for (const BrandGuide& guide : brandGuides()) {
        auto* tab = new BrandTab(guide.name, compact);
        tab->setSelected(guide.brand == selected);
        const PhoneBrand brand = guide.brand;
        // The callback keeps its own copies of onSelect and the brand, since it runs long after
        // this loop. onSelect must be callable; it is invoked without a check.
        tab->setOnTap([onSelect, brand] { onSelect(brand); });
        // Without an alignment the tab fills the width of the column; in the strip it keeps its
        // own height, centred.
        tabsLayout->addWidget(tab, 0, compact ? Qt::AlignVCenter : Qt::Alignment());
        m_tabs.append(tab);
    }
    // Takes up the spare room, so the tabs stay packed at the start.
    tabsLayout->addStretch(1);
    if (compact) {
        m_strip->setWidget(holder);
        // The strip scrolls sideways only: the holder is as tall as the strip.
        m_strip->setWidgetResizable(true);
    }
}

// Index i in m_tabs stands for entry i of brandGuides(), because the constructor appends one tab
// per guide in that order. A brand without a guide yields nullptr.
BrandTab* BrandTabBar::tabFor(PhoneBrand brand) const {
    const auto& guides = brandGuides();
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (guides.at(size_t(i)).brand == brand) {
            return m_tabs.at(i);
        }
    }
    return nullptr;
}

// Changes the display only and never calls onSelect, so selectBrand can use it without being
// called back. A brand without a guide leaves no tab selected.
void BrandTabBar::setSelected(PhoneBrand brand) {
    const auto& guides = brandGuides();
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        m_tabs.at(i)->setSelected(guides.at(size_t(i)).brand == brand);
    }
}

void BrandTabBar::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ModalFrame::clippedFill(this, QRectF(rect())), palette.sidebar);
    if (m_compact) {
        fillHairline(painter, QRectF(0, height() - 1, width(), 1), palette.border);
    } else {
        fillHairline(painter, QRectF(width() - 1, 0, 1, height()), palette.border);
    }
}

GuideStepGroup::GuideStepGroup(int number, const QString& title, const QStringList& steps,
                               QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new NumberBadge(number), 0, Qt::AlignVCenter);
    heading->addWidget(new TextLabel(title, text::emphasis()), 1, Qt::AlignVCenter);
    column->addLayout(heading);
    auto* card = new ListCard;
    for (const QString& step : steps) {
        auto* row = new ListRow;
        row->setLeading(new Dot(&Palette::textMuted, kStepDot));
        row->setContentText(step);
        card->addChild(row);
    }
    column->addWidget(card);
}

BrandGuideView::BrandGuideView(PhoneBrand initialBrand, QWidget* parent)
    : QWidget(parent), m_selected(initialBrand), m_area(new ScrollArea(this)) {
    m_area->setWidget(buildGuide(m_selected));
    // m_compact is already false, but the missing tab bar lets this call past the guard in
    // setCompact, so it creates the first bar.
    setCompact(false);
}

QWidget* BrandGuideView::guideColumn() const {
    return m_area->widget();
}

// Returns a page without a parent, which the caller must hand to m_area. It also points m_help at
// the new section, so helpSection() follows the latest page built.
QWidget* BrandGuideView::buildGuide(PhoneBrand brand) {
    const BrandGuide& guide = guideFor(brand);
    auto* page = new QWidget;
    // A new column per brand: its help section starts collapsed again.
    page->setObjectName(QStringLiteral("guide-") + phoneBrandName(brand));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kGuidePaddingX, kGuidePaddingY, kGuidePaddingX, kGuidePaddingY);
    // Zero because the gaps differ from block to block and are added one by one below.
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new TextLabel(guide.name, text::title()), 1);
    titleRow->addWidget(new ToneBadge(guide.osName, HezhangTone::blue), 0, Qt::AlignVCenter);
    column->addLayout(titleRow);
    column->addSpacing(2);
    auto* caption =
        new TextLabel(QStringLiteral("不同系统版本的菜单名称可能略有差异"), text::caption());
    caption->setWrap(true);
    column->addWidget(caption);
    column->addSpacing(18);
    column->addWidget(
        new GuideStepGroup(1, QStringLiteral("打开开发者模式"), guide.developerSteps));
    column->addSpacing(18);
    column->addWidget(new GuideStepGroup(2, QStringLiteral("打开 USB 调试"), guide.debuggingSteps));
    column->addSpacing(18);
    column->addWidget(
        new GuideStepGroup(3, QStringLiteral("无线调试"), wirelessDebuggingSteps(brand)));
    column->addSpacing(16);
    column->addWidget(new Notice(QString(), guide.note, HezhangTone::amber, Glyph::warning));
    column->addSpacing(10);

    auto* help = new ExpandableSection(QStringLiteral("还是检测不到手机？"),
                                       new BulletList(tutorialHelpList()));
    help->setObjectName(QStringLiteral("troubleshooting-") + guide.name);
    QPointer<ExpandableSection> section(help);
    help->setOnExpansionChanged([this, section](bool expanded) {
        if (!expanded) {
            return;
        }
        // After the next frame, so the opened list has begun to take its place.
        QTimer::singleShot(0, section, [this, section] {
            // The brand may change before the timer fires. The section's parent is the page it was
            // built into, so comparing that with the current widget keeps an old section from
            // scrolling another brand's guide.
            if (section != nullptr && m_area->widget() == section->parentWidget()) {
                m_area->animateToEnd(kHelpScrollMs);
            }
        });
    });
    column->addWidget(help);
    column->addStretch(1);
    m_help = help;
    return page;
}

// Usually runs inside a tab's tap callback, so the tab bar must be updated, not rebuilt, here:
// deleting it would destroy the tab that is still calling. Choosing the current brand again keeps
// its page, including an open help section.
void BrandGuideView::selectBrand(PhoneBrand brand) {
    if (brand != m_selected) {
        m_selected = brand;
        m_tabBar->setSelected(brand);
        m_area->setWidget(buildGuide(brand)); // the old column goes with it
    }
    // Back to the top at once, also for the tab already selected.
    m_area->jumpTo(0);
}

// BrandTabBar fixes its layout at construction, so a change of mode needs a new bar, created with
// the current selection. The guide column is left alone and keeps its state.
void BrandGuideView::setCompact(bool compact) {
    if (m_tabBar != nullptr && compact == m_compact) {
        return;
    }
    m_compact = compact;
    delete m_tabBar;
    m_tabBar = new BrandTabBar(
        m_selected, compact, [this](PhoneBrand b) { selectBrand(b); }, this);
    // Qt does not show a child automatically when it is added to a parent that is already visible.
    m_tabBar->show();
    arrange();
}

// Places both children by hand, as this view has no layout. At 720 px the bar takes 160 and the
// guide 560; in compact mode the guide starts at y = 48 and gets the remaining height.
void BrandGuideView::arrange() {
    if (m_compact) {
        m_tabBar->setGeometry(0, 0, width(), BrandTabBar::kCompactHeight);
        m_area->setGeometry(0, BrandTabBar::kCompactHeight, width(),
                            qMax(0, height() - BrandTabBar::kCompactHeight));
    } else {
        m_tabBar->setGeometry(0, 0, BrandTabBar::kWideWidth, height());
        m_area->setGeometry(BrandTabBar::kWideWidth, 0, qMax(0, width() - BrandTabBar::kWideWidth),
                            height());
    }
}

void BrandGuideView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 600 px is still wide, 599 is compact. setCompact arranges the children itself, so each
    // branch places them once.
    const bool compact = width() < kWideFrom;
    if (compact != m_compact) {
        setCompact(compact);
    } else {
        arrange();
    }
}

TutorialSheet::TutorialSheet(std::function<void()> onRecheck, PhoneBrand initialBrand,
                             QWidget* parent)
    : QWidget(parent), m_onRecheck(std::move(onRecheck)),
      m_header(new SheetHeader(QStringLiteral("连接教程"),
                               QStringLiteral("选择手机品牌，按照步骤打开 USB 调试"),
                               [this] { closeSheet(); })),
      m_view(new BrandGuideView(initialBrand)),
      m_recheck(new HezhangButton(QStringLiteral("设置好了，重新检测"))) {
    setObjectName(QStringLiteral("tutorial-sheet"));
    setAccessibleName(QStringLiteral("连接教程"));
    m_recheck->setOnPressed([this] {
        // Closed first; the detection then runs on its own.
        const auto recheck = m_onRecheck;
        closeSheet();
        // Works on the local copy, because closing may destroy the sheet together with
        // m_onRecheck. Nothing after closeSheet() may touch a member.
        if (recheck) {
            recheck();
        }
    });
    auto* leading =
        new TextLabel(QStringLiteral("完成设置后，请保持手机解锁并连接电脑"), text::caption());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    // The stretch gives the guide all height the header and footer leave over.
    column->addWidget(m_view, 1);
    column->addWidget(new SheetFooter(leading, {m_recheck}));
}

QSize TutorialSheet::sizeFor(QSize window) {
    // An 800 x 600 window gives 720 x 568. The lower bounds hold even in a smaller window: 300 x
    // 400 gives 320 x 420.
    return QSize(qBound(320, window.width() - 32, 720), qBound(420, window.height() - 32, 580));
}

// Does nothing when the sheet is not inside a ModalHost.
void TutorialSheet::closeSheet() {
    if (ModalHost* host = ModalHost::enclosing(this)) {
        host->close();
    }
}

void openTutorialSheet(QWidget* screen, std::shared_ptr<AssistantController> controller) {
    if (screen == nullptr || controller == nullptr) {
        return;
    }
    const PhoneBrand brand = tutorialBrand(ScreenModel::of(*controller));
    // The sheet's callback holds the controller weakly, so an open tutorial does not prolong its
    // life. If it is gone by the time the button is pressed, the sheet just closes.
    std::weak_ptr<AssistantController> weak = controller;
    auto* sheet = new TutorialSheet(
        [weak] {
            if (auto c = weak.lock()) {
                c->detect(true); // started, not awaited
            }
        },
        brand);
    ModalHost::open(screen, sheet, &TutorialSheet::sizeFor, true);
}

} // namespace hezhang

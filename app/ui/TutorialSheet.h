#pragma once

#include "design/ExpandableSection.h"
#include "design/InteractiveSurface.h"
#include "guide/BrandGuide.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace hezhang {

class HezhangButton;
class ScrollArea;
class SheetHeader;

// One brand's tab: selected fill, hover fill, keyboard focus ring.
class BrandTab : public InteractiveSurface {
    Q_OBJECT
public:
    BrandTab(const QString& label, bool compact, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override;

private:
    QString m_label;
    bool m_compact;
    bool m_selected = false;
};

// The seven brand tabs: a 160 px column under the heading "手机品牌", or, compact, one
// sideways-scrolling strip 48 px high.
class BrandTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 160;
    static constexpr int kCompactHeight = 48;

    BrandTabBar(PhoneBrand selected, bool compact, std::function<void(PhoneBrand)> onSelect,
                QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    void setSelected(PhoneBrand brand);
    QList<BrandTab*> tabs() const { return m_tabs; }
    BrandTab* tabFor(PhoneBrand brand) const;
    // The strip's scroll area when compact, else nullptr.
    ScrollArea* strip() const { return m_strip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_compact;
    QList<BrandTab*> m_tabs;
    ScrollArea* m_strip = nullptr;
};

// A numbered group of steps: the number badge and the title, then a card with one row per step.
class GuideStepGroup : public QWidget {
    Q_OBJECT
public:
    GuideStepGroup(int number, const QString& title, const QStringList& steps,
                   QWidget* parent = nullptr);
};

// The sheet's body: the tab bar and the selected brand's guide, side by side from 600 px of
// width, stacked below that.
class BrandGuideView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 600;
    static constexpr int kHelpScrollMs = 180;

    explicit BrandGuideView(PhoneBrand initialBrand, QWidget* parent = nullptr);

    PhoneBrand selectedBrand() const { return m_selected; }
    // What a tab does: show that brand's guide, back at the top.
    void selectBrand(PhoneBrand brand);

    bool isCompact() const { return m_compact; }
    BrandTabBar* tabBar() const { return m_tabBar; }
    ScrollArea* contentArea() const { return m_area; }
    // The guide column of the selected brand and its "还是检测不到手机？" section.
    QWidget* guideColumn() const;
    ExpandableSection* helpSection() const { return m_help; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildGuide(PhoneBrand brand);
    void setCompact(bool compact);
    void arrange();

    PhoneBrand m_selected;
    bool m_compact = false;
    BrandTabBar* m_tabBar = nullptr;
    ScrollArea* m_area;
    QPointer<ExpandableSection> m_help;
};

// The connection tutorial: header, the brand guide, and the footer whose button closes the
// sheet and then runs onRecheck.
class TutorialSheet : public QWidget {
    Q_OBJECT
public:
    TutorialSheet(std::function<void()> onRecheck, PhoneBrand initialBrand,
                  QWidget* parent = nullptr);

    // Window width minus 32 within 320..720; window height minus 32 within 420..580.
    static QSize sizeFor(QSize window);

    SheetHeader* header() const { return m_header; }
    BrandGuideView* guideView() const { return m_view; }
    HezhangButton* recheckButton() const { return m_recheck; }

private:
    void closeSheet();

    std::function<void()> m_onRecheck;
    SheetHeader* m_header;
    BrandGuideView* m_view;
    HezhangButton* m_recheck;
};

} // namespace hezhang

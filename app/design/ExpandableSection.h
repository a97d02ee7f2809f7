#pragma once

#include "design/InteractiveSurface.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace hezhang {

// A header with a turning chevron and a title; a click shows or hides the child below it,
// indented under the title, with a fade and a height change anchored at the top.
class ExpandableSection : public QWidget {
    Q_OBJECT
public:
    ExpandableSection(const QString& title, QWidget* child, bool initiallyExpanded = false,
                      QWidget* parent = nullptr);

    void setOnExpansionChanged(std::function<void(bool)> onExpansionChanged);
    bool isExpanded() const { return m_expanded; }
    // Shows or hides the child (animated when animations are on) and reports the change;
    // nothing happens when the section already is so.
    void setExpanded(bool expanded);
    // Flips the flag, as a click on the header does.
    void toggle() { setExpanded(!m_expanded); }

    InteractiveSurface* header() const { return m_header; }
    QWidget* child() const { return m_child; }
    // 0 collapsed, 1 expanded; in between while animating.
    qreal bodyProgress() const { return m_progress; }
    qreal chevronAngle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int bodyIndent() const;
    int bodyHeight(int width) const;
    void relayout();
    void setProgress(qreal progress);

    InteractiveSurface* m_header;
    QWidget* m_body;
    QWidget* m_child;
    QGraphicsOpacityEffect* m_fade;
    QVariantAnimation* m_bodyAnimation;
    QVariantAnimation* m_chevronAnimation;
    bool m_expanded;
    qreal m_progress;
    std::function<void(bool)> m_onExpansionChanged;
};

} // namespace hezhang

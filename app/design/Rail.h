#pragma once

#include "design/Glyph.h"
#include "design/InteractiveSurface.h"
#include "design/Palette.h"

#include <QIcon>
#include <QWidget>

namespace hezhang {

class StatusIcon;

// The application logo: "assets:images/hezhang_auto_assistant_logo.png" (with its @2x twin)
// from the assets folder the engine registers, or, when no engine registered one, the copy in
// the source tree. An empty icon when the file is missing.
QIcon productLogo();
QString productLogoPath();

// The logo and, when wide, the product title in semibold; when compact the logo alone, centred.
class ProductMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogoSize = 28;

    explicit ProductMark(QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    bool hasLogo() const { return !m_logo.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_logo;
    bool m_compact = false;
};

// One step of the flow rail: status icon, label and a caption at the right, on the `selected`
// fill when current. Compact shows the status icon alone, centred, and says the rest in the
// design's tooltip ("连接手机：已连接"). Read by assistive technology as one element: the label,
// or the label and the caption joined by "，".
class FlowStepRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    explicit FlowStepRow(QWidget* parent = nullptr);

    void setStep(HezhangStatus status, const QString& label, const QString& caption, bool current);
    void setCompact(bool compact);

    HezhangStatus status() const;
    QString label() const { return m_label; }
    QString caption() const { return m_caption; }
    bool isCurrent() const { return m_current; }
    bool isCompact() const { return m_compact; }
    static QString accessibleTextFor(const QString& label, const QString& caption);
    // "label：caption", or the status in words when there is no caption.
    static QString toolTipFor(const QString& label, const QString& caption, HezhangStatus status);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeIcon();
    void syncToolTip();

    StatusIcon* m_icon;
    QString m_label;
    QString m_caption;
    bool m_current = false;
    bool m_compact = false;
};

// A full-width link of the rail: glyph and label, or the glyph alone (centred) when compact,
// with the label in the design's tooltip. Its accessible name is the label in both layouts.
class RailLink : public InteractiveSurface {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    RailLink(Glyph glyph, const QString& label, QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintSurface(QPainter& painter, const InteractionState& state) override;

private:
    Glyph m_glyph;
    QString m_label;
    bool m_compact = false;
};

} // namespace hezhang

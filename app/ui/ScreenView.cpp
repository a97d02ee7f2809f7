/*
 * Builds the window's content, a rail beside a header and a scrolling stage panel, and redraws it
 * from a model fetched anew on each refresh. ScreenView::refresh() first asks holdFor() whether a
 * working stage has been visible long enough, then hands one FlowProgress to rail and header and
 * the model to the body. The constructor and the hold timer call refresh() here; any other change
 * of state needs a call from outside. Keys pass an application-wide filter, which drops those held
 * over from an earlier stage, before keyPressEvent() turns them into commands.
 */
#include "ui/ScreenView.h"

#include "design/Appearance.h"
#include "design/ConnectionChip.h"
#include "design/GlyphTile.h"
#include "design/ListCard.h"
#include "design/Metrics.h"
#include "design/Rail.h"
#include "design/ScrollArea.h"
#include "design/TextLabel.h"
#include "design/ToolButton.h"
#include "design/WidgetUtil.h"
#include "ui/Panels.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hezhang {

namespace {

constexpr int kRailPaddingX = 10;
constexpr int kRailPaddingCompact = 8;
constexpr int kBodyMarginX = 24;
constexpr int kBodyMarginTop = 28;
constexpr int kBodyMarginBottom = 36;

// The body's content: the stage panel centred at the top, at most 600 px wide.
class StageColumn : public QWidget {
public:
    // No layout manages the panel. The column becomes its parent and place() sets its geometry,
    // while the height-for-width policy lets the scroll area ask how tall the column must be.
    explicit StageColumn(StagePanel* panel) : m_panel(panel) {
        heightForWidthPolicy(this);
        panel->setParent(this);
    }

    // With the 600 px limit, a width of 700 gives 600 and a width of 500 gives 500 - 48 = 452.
    // Widths below both margins give 0 instead of a negative size.
    int columnWidth(int width) const {
        return qMax(0, qMin(StageBody::kColumnWidth, width - 2 * kBodyMarginX));
    }
    bool hasHeightForWidth() const override { return true; }
    // Must use the same columnWidth() as place(). If the two differed, the wrapped text would need
    // another height than the one reserved and the panel would be cut off or leave a gap.
    int heightForWidth(int width) const override {
        return kBodyMarginTop + m_panel->heightForWidth(columnWidth(width)) + kBodyMarginBottom;
    }
    QSize sizeHint() const override {
        return QSize(StageBody::kColumnWidth + 2 * kBodyMarginX,
                     heightForWidth(StageBody::kColumnWidth + 2 * kBodyMarginX));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        place();
        QWidget::resizeEvent(event);
    }
    // Having no layout, the column gets the LayoutRequest itself when the panel's size needs
    // change, and has to act on it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            // The panel changed or grew: the scroll area asks for our height again.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    void place() {
        const int column = columnWidth(width());
        m_panel->setGeometry((width() - column) / 2, kBodyMarginTop, column,
                             m_panel->heightForWidth(column));
    }

    StagePanel* m_panel;
};

} // namespace

// ---- rail ----------------------------------------------------------------------------------

FlowRail::FlowRail(const ScreenCommands* commands, QWidget* parent)
    : QWidget(parent), m_mark(new ProductMark),
      m_heading(new TextLabel(QStringLiteral("修复流程"), text::sectionLabel())),
      m_tutorial(new RailLink(Glyph::book, QStringLiteral("连接教程"))),
      m_log(new RailLink(Glyph::log, QStringLiteral("诊断日志"))), m_privacy(new QWidget) {
    setFixedWidth(kWideWidth);
    followAppearance(this);
    auto* column = new QVBoxLayout(this);
    // The right margin is one pixel wider because paintEvent() draws the border line in the rail's
    // last column, which no child may cover.
    column->setContentsMargins(kRailPaddingX, 18, kRailPaddingX + 1, 14);
    column->setSpacing(2);
    column->addWidget(m_mark);
    column->addSpacing(20);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(kRailPaddingX, 0, 0, 0);
    heading->addWidget(m_heading);
    column->addLayout(heading);
    column->addSpacing(4);
    for (AssistantFlowStep step : kFlowSteps) {
        auto* row = new FlowStepRow;
        row->setObjectName(QStringLiteral("flow-step-%1").arg(int(step) + 1));
        // refresh() and setCompact() use each entry without a null test, so this loop has to fill
        // the whole array.
        m_steps[size_t(step)] = row;
        column->addWidget(row);
    }
    column->addStretch(1);
    // The callbacks keep the pointer, so the commands must outlive the rail. They are called
    // without a test, and an empty std::function would throw.
    m_tutorial->setOnTap([commands] { commands->openTutorial(); });
    m_log->setOnTap([commands] { commands->openDiagnosticLog(); });
    column->addWidget(m_tutorial);
    column->addWidget(m_log);

    // A line, then the lock and the note.
    auto* privacy = new QVBoxLayout(m_privacy);
    privacy->setContentsMargins(0, 10, 0, 0);
    privacy->setSpacing(10);
    // An empty widget that only reserves the line's place in the layout; FlowRail::paintEvent()
    // draws the line at its position.
    m_privacyLine = new QWidget;
    m_privacyLine->setFixedHeight(1);
    privacy->addWidget(m_privacyLine);
    auto* note = new QHBoxLayout;
    note->setContentsMargins(kRailPaddingX, 0, 0, 0);
    note->setSpacing(6);
    const TextRole caption = text::caption();
    auto* lock = new GlyphIcon(Glyph::lock, 13, &Palette::textMuted);
    // The icon's box is as tall as one caption line, so with top alignment the lock stays level
    // with the first line when the note wraps.
    lock->setFixedSize(13, qCeil(caption.lineHeightPx()));
    note->addWidget(lock, 0, Qt::AlignTop);
    auto* noteText = new TextLabel(QStringLiteral("只读取连接和授权状态，不读取个人数据"), caption);
    noteText->setWrap(true);
    note->addWidget(noteText, 1);
    privacy->addLayout(note);
    column->addWidget(m_privacy);
}

// Repeats the constructor's margins with the other padding, including the extra pixel for the
// border, so a change to one place belongs in both.
void FlowRail::setCompact(bool compact) {
    m_compact = compact;
    setFixedWidth(compact ? kCompactWidth : kWideWidth);
    const int padding = compact ? kRailPaddingCompact : kRailPaddingX;
    layout()->setContentsMargins(padding, 18, padding + 1, 14);
    m_mark->setCompact(compact);
    m_heading->setVisible(!compact);
    for (FlowStepRow* row : m_steps) {
        row->setCompact(compact);
    }
    m_tutorial->setCompact(compact);
    m_log->setCompact(compact);
    m_privacy->setVisible(!compact);
}

void FlowRail::refresh(const FlowProgress& progress) {
    for (AssistantFlowStep step : kFlowSteps) {
        m_steps[size_t(step)]->setStep(progress.status(step), flowStepLabel(step),
                                       progress.caption(step), step == progress.currentStep);
    }
}

void FlowRail::paintEvent(QPaintEvent*) {
    const Palette& palette = currentPalette();
    QPainter painter(this);
    painter.fillRect(rect(), palette.sidebar);
    fillHairline(painter, QRectF(width() - 1, 0, 1, height()), palette.border);
    // In compact mode the note is hidden and its line must not be drawn. The position is mapped
    // because the line widget lies inside m_privacy, while the painter uses the rail's
    // coordinates.
    if (m_privacy->isVisible()) {
        const QRect r(m_privacyLine->mapTo(this, QPoint(0, 0)), m_privacyLine->size());
        fillHairline(painter,
                     QRectF(r.left() + kRailPaddingX, r.top(), r.width() - kRailPaddingX, 1),
                     palette.border);
    }
}

// ---- header --------------------------------------------------------------------------------

ScreenHeader::ScreenHeader(const ScreenCommands* commands, QWidget* parent)
    : QWidget(parent), m_step(new TextLabel(QString(), text::emphasis())),
      m_chip(new ConnectionChip),
      m_help(new ToolButton(Glyph::help, QStringLiteral("打开连接教程"))) {
    setFixedHeight(kHeight);
    followAppearance(this);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row clear of the border line that paintEvent() draws there.
    row->setContentsMargins(24, 0, 16, 1);
    row->setSpacing(6);
    row->addWidget(new TextLabel(QStringLiteral("修复流程"), text::secondary()), 0,
                   Qt::AlignVCenter);
    row->addWidget(new GlyphIcon(Glyph::chevronRight, 12, &Palette::textMuted), 0,
                   Qt::AlignVCenter);
    row->addWidget(m_step, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_help, 0, Qt::AlignVCenter);
    m_help->setOnPressed([commands] { commands->openTutorial(); });
}

void ScreenHeader::refresh(const ScreenModel& model, const FlowProgress& progress) {
    m_step->setText(flowStepLabel(progress.currentStep));
    const ConnectionChipState chip = connectionChipState(model);
    m_chip->setState(chip.text, chip.dot, chip.pulsing, chip.detail);
}

void ScreenHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillHairline(painter, QRectF(0, height() - 1, width(), 1), currentPalette().border);
}

// ---- body ----------------------------------------------------------------------------------

StageBody::StageBody(const ScreenCommands* commands, QWidget* parent)
    : QWidget(parent), m_scroll(new ScrollArea), m_panel(new StagePanel(commands)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scroll);
    m_scroll->setWidget(new StageColumn(m_panel));
}

void StageBody::refresh(const ScreenModel& model) {
    m_panel->refresh(model);
}

// ---- screen --------------------------------------------------------------------------------

ScreenView::ScreenView(std::function<ScreenModel()> source, ScreenCommands commands,
                       QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_commands(std::move(commands)),
      m_rail(new FlowRail(&m_commands)), m_header(new ScreenHeader(&m_commands)),
      m_body(new StageBody(&m_commands)) {
    // The children get the address of m_commands, not of the parameter, which is moved from and
    // ends with the constructor. The focus policy lets a click or Tab bring the keyboard back to
    // the screen.
    setFocusPolicy(Qt::StrongFocus);
    followAppearance(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    auto* main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_header);
    main->addWidget(m_body, 1);
    row->addLayout(main, 1);
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, [this] { refresh(); });
    // Installed on the application so that presses and releases are seen whichever widget has the
    // focus. A filter on this widget alone would miss a key let go in a dialog and keep it marked
    // as down.
    qApp->installEventFilter(this);
    refresh();
}

// Returns true when the refresh must be skipped. The clock starts with the first busy working
// stage and runs on through the following ones, so a chain of stages is held once, not stage by
// stage.
bool ScreenView::holdFor(const ScreenModel& model) {
    if (isWorkingStage(model.stage) && model.busyForUser()) {
        if (!m_workingShown.isValid()) {
            m_workingShown.start();
        }
        // New work during a hold cancels the delayed refresh, as this one draws right away.
        m_hold.stop();
        return false;
    }
    if (!m_workingShown.isValid()) {
        return false;
    }
    const qint64 left = kMinimumWorkingMs - m_workingShown.elapsed();
    if (left > 0) {
        // Working shown for 200 ms leaves kMinimumWorkingMs - 200 to wait, if that is positive.
        // The skipped model is not lost: the timeout calls refresh(), which fetches the newest
        // one. Should the timer fire a little early, it is inactive by then and starts again for
        // the rest.
        if (!m_hold.isActive()) {
            m_hold.start(int(left));
        }
        return true;
    }
    // Cleared so that the next period of work is measured from its own start.
    m_workingShown.invalidate();
    return false;
}

void ScreenView::refresh() {
    const ScreenModel model = m_source();
    if (holdFor(model)) {
        return;
    }
    if (model.stage != m_shownStage) {
        // A key still down from the previous stage must not act on this one.
        m_staleKeys = m_keysDown;
        m_shownStage = model.stage;
    }
    const FlowProgress progress = flowProgress(model);
    // A control of the panel that held the keyboard focus may be disabled (busy) or replaced
    // (new stage) by this refresh; Qt would then hand the focus to some other control, such
    // as a rail link, and the next Enter would open the tutorial instead of running the
    // stage's binding. The screen takes the focus back instead.
    QWidget* focused = window()->focusWidget();
    // Asked before the panels change, since the focused control may be gone afterwards. Focus on
    // the rail or header is left alone.
    const bool focusInBody = focused != nullptr && m_body->isAncestorOf(focused);
    m_rail->refresh(progress);
    m_header->refresh(model, progress);
    m_body->refresh(model);
    if (focusInBody) {
        QWidget* now = window()->focusWidget();
        // `focused` may point to a deleted widget by now, so it is only compared, and the calls go
        // through `now`. A null `now` fails the comparison and is not dereferenced.
        const bool kept = now == focused && now->isEnabled() && now->isVisibleTo(this);
        if (!kept) {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

bool ScreenView::isCompact() const {
    return m_rail->isCompact();
}

bool ScreenView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat sends releases as well on some platforms; counting them would lift the stale
    // mark while the key is still down. Qt may pass one key event through several receivers, which
    // the sets absorb.
    if (!key->isAutoRepeat()) {
        if (type == QEvent::KeyPress) {
            m_keysDown.insert(key->key());
        } else {
            m_keysDown.remove(key->key());
            m_staleKeys.remove(key->key());
        }
    }
    // A key held across a stage change reaches nothing on this screen until it is let go.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Returning true swallows the press. Releases go through, and so do presses in a dialog,
    // because isAncestorOf() does not reach into other windows.
    return type == QEvent::KeyPress && m_staleKeys.contains(key->key()) && widget != nullptr &&
           (widget == this || isAncestorOf(widget));
}

void ScreenView::keyPressEvent(QKeyEvent* event) {
    if (m_commands.dialogOpen && m_commands.dialogOpen()) {
        event->ignore();
        return;
    }
    // An action's key acts on a fresh press only: holding it down repeats nothing.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    // Asks for the current model, not the one last drawn, so during a hold a key is judged by the
    // actual stage.
    const std::optional<ScreenOperation> op =
        keyOperation(m_source(), event->key(), event->modifiers());
    if (!op) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Every command named here must be set; only dialogOpen is tested before its call.
    switch (*op) {
    case ScreenOperation::initialize:
        m_commands.initialize();
        break;
    case ScreenOperation::detect:
        m_commands.detect();
        break;
    case ScreenOperation::startRepair:
        m_commands.startRepair();
        break;
    case ScreenOperation::exitApplication:
        m_commands.exitApplication();
        break;
    }
}

// Works only when the width crosses kCompactBelow. layout()->activate() applies the new rail width
// at once, so the scroll value is restored against the new range and not shifted by a later layout
// pass.
void ScreenView::resizeEvent(QResizeEvent* event) {
    const bool compact = width() < kCompactBelow;
    if (compact != m_rail->isCompact()) {
        // The body keeps its scroll value: only its width changes.
        QScrollBar* bar = m_body->scrollArea()->verticalScrollBar();
        const int value = bar->value();
        m_rail->setCompact(compact);
        layout()->activate();
        bar->setValue(value);
    }
    QWidget::resizeEvent(event);
}

void ScreenView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done on the first show only: a window that is hidden and shown again keeps the focus where
    // the user left it.
    if (!m_focusRequested) {
        // The bindings work without a click first.
        m_focusRequested = true;
        setFocus(Qt::OtherFocusReason);
    }
}

// The header paints nothing but its border line, so this fill is also its background.
void ScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), currentPalette().background);
}

} // namespace hezhang

#pragma once

#include "ui/ScreenCommands.h"
#include "ui/ScreenModel.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace hezhang {

class ConnectionChip;
class FlowStepRow;
class ProductMark;
class RailLink;
class ScrollArea;
class StagePanel;
class TextLabel;
class ToolButton;

// The left rail: product mark, the three steps, the tutorial and log links and the privacy
// note. 216 px wide, or 52 px with icons only when compact.
class FlowRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 216;
    static constexpr int kCompactWidth = 52;

    FlowRail(const ScreenCommands* commands, QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    void refresh(const FlowProgress& progress);

    FlowStepRow* stepRow(AssistantFlowStep step) const { return m_steps[size_t(step)]; }
    RailLink* tutorialLink() const { return m_tutorial; }
    RailLink* logLink() const { return m_log; }
    QWidget* privacyNote() const { return m_privacy; }
    TextLabel* heading() const { return m_heading; }
    ProductMark* mark() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductMark* m_mark;
    TextLabel* m_heading;
    std::array<FlowStepRow*, 3> m_steps{};
    RailLink* m_tutorial;
    RailLink* m_log;
    QWidget* m_privacy;
    // Holds the place of the line the rail paints above the note.
    QWidget* m_privacyLine = nullptr;
    bool m_compact = false;
};

// "修复流程 › step", the connection chip and the help button, above a 1 px line.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    ScreenHeader(const ScreenCommands* commands, QWidget* parent = nullptr);

    void refresh(const ScreenModel& model, const FlowProgress& progress);
    TextLabel* stepLabel() const { return m_step; }
    ConnectionChip* chip() const { return m_chip; }
    ToolButton* helpButton() const { return m_help; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* m_step;
    ConnectionChip* m_chip;
    ToolButton* m_help;
};

// The scrolling body: the stage panel at the top centre, at most 600 px wide. The scroll
// position belongs to the body and survives changes of stage and of layout.
class StageBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 600;

    StageBody(const ScreenCommands* commands, QWidget* parent = nullptr);

    void refresh(const ScreenModel& model);
    ScrollArea* scrollArea() const { return m_scroll; }
    StagePanel* stagePanel() const { return m_panel; }

private:
    ScrollArea* m_scroll;
    StagePanel* m_panel;
};

// The whole screen drawn from a model source: rail, header and body, with the key bindings.
// AssistantScreen feeds it from the controller; the gallery and tests feed it directly.
class ScreenView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 760;

    ScreenView(std::function<ScreenModel()> source, ScreenCommands commands,
               QWidget* parent = nullptr);

    // A working stage the user started stays on screen at least this long, so that a quick
    // answer still reads as one.
    static constexpr int kMinimumWorkingMs = 300;

    // Reads the source and redraws every region (after a working stage's minimum time).
    void refresh();
    bool isCompact() const;
    // A finished working stage is still shown for its minimum time.
    bool holdsWorkingStage() const { return m_hold.isActive(); }

    FlowRail* rail() const { return m_rail; }
    ScreenHeader* header() const { return m_header; }
    StageBody* body() const { return m_body; }
    const ScreenCommands& commands() const { return m_commands; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether `model` must wait: the working stage before it has not been shown long enough.
    bool holdFor(const ScreenModel& model);

    std::function<ScreenModel()> m_source;
    ScreenCommands m_commands;
    FlowRail* m_rail;
    ScreenHeader* m_header;
    StageBody* m_body;
    bool m_focusRequested = false;
    QElapsedTimer m_workingShown;
    QTimer m_hold;
    AssistantStage m_shownStage = AssistantStage::initializing;
    // Keys held down now, and those that were already down when the stage changed: those
    // act on nothing until they are let go and pressed afresh.
    QSet<int> m_keysDown;
    QSet<int> m_staleKeys;
};

} // namespace hezhang

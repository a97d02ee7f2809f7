#pragma once

#include "ui/ScreenCommands.h"
#include "ui/ScreenModel.h"

#include <QWidget>

namespace hezhang {

class StageHeader;

// Which panel a redraw needs. The panel widget is replaced only when this changes, so hover,
// focus, an expanded section and the scroll position survive ordinary refreshes.
enum class PanelKind {
    busy,
    noDevice,
    confirmOnPhone,
    unstable,
    unsupported,
    picker,
    sameNames,
    appMissing,
    appUpdate,
    ready,
    alreadyFixed,
    fixing,
    success,
    revoking,
    failure,
};

PanelKind panelKindOf(const ScreenModel& model);

// A stage panel: a column that redraws itself from each model.
class Panel : public QWidget {
    Q_OBJECT
public:
    Panel(PanelKind kind, const ScreenCommands* commands, QWidget* parent = nullptr);

    PanelKind kind() const { return m_kind; }
    virtual void refresh(const ScreenModel& model) = 0;

protected:
    void add(QWidget* widget);
    StageHeader* addHeader();
    // The controller operation as a button action, or none while busy.
    std::function<void()> operation(const ScreenModel& model,
                                    const std::function<void()>& run) const;
    std::function<void()> recheck(const ScreenModel& model) const;

    const ScreenCommands* m_commands;

private:
    PanelKind m_kind;
};

// Creates the panel of a kind.
Panel* createPanel(PanelKind kind, const ScreenCommands* commands);

// Shows the panel of the current stage, swapping the widget only when the kind changes.
class StagePanel : public QWidget {
    Q_OBJECT
public:
    explicit StagePanel(const ScreenCommands* commands, QWidget* parent = nullptr);

    void refresh(const ScreenModel& model);
    Panel* panel() const { return m_panel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    const ScreenCommands* m_commands;
    Panel* m_panel = nullptr;
};

} // namespace hezhang

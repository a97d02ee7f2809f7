/*
 * Runs a real ScreenView without putting it on the desktop, so a test can drive the interface and
 * see what it asks for. A test changes the model through set() or stage(), which refresh the view
 * and let pending events run; the view reads the model back through a callback. Buttons, links and
 * keys then call commands that append a line to a shared list, and take() returns and empties that
 * list. Widgets are looked up anew in the current panel, because a change of stage may replace it.
 */
#pragma once

// A ScreenView fed from a model the test changes, with commands that record what they were
// asked to do.

#include "design/HezhangButton.h"
#include "design/InteractiveSurface.h"
#include "design/Preview.h"
#include "ui/Panels.h"
#include "ui/ScreenView.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <memory>

namespace hezhang::test {

struct PanelRig {
    ScreenModel model;
    QStringList calls;
    bool dialogOpen = false;
    // Declared last and so destroyed first, while the model and the calls that its callbacks reach
    // through this still exist. For the same reason a rig must stay at the address where it was
    // built.
    std::unique_ptr<ScreenView> view;

    explicit PanelRig(AssistantStage stage = AssistantStage::noDevice, int width = 960,
                      int height = 660) {
        model.stage = stage;
        ScreenCommands c;
        c.initialize = [this] {
            calls.append(QStringLiteral("initialize"));
        };
        c.detect = [this] {
            calls.append(QStringLiteral("detect"));
        };
        c.selectDevice = [this](const AdbDevice& d) {
            calls.append(QStringLiteral("selectDevice ") + d.serial);
        };
        c.startRepair = [this] {
            calls.append(QStringLiteral("startRepair"));
        };
        c.startRevoke = [this] {
            calls.append(QStringLiteral("startRevoke"));
        };
        c.openWireless = [this] {
            calls.append(QStringLiteral("openWireless"));
        };
        c.openTutorial = [this] {
            calls.append(QStringLiteral("openTutorial"));
        };
        c.openDiagnosticLog = [this] {
            calls.append(QStringLiteral("openDiagnosticLog"));
        };
        c.copyDiagnosticLog = [this](QWidget* source) {
            calls.append(QStringLiteral("copy from ") +
                         QString::fromLatin1(source->metaObject()->className()));
        };
        c.exitApplication = [this] {
            calls.append(QStringLiteral("exit"));
        };
        c.dialogOpen = [this] {
            return dialogOpen;
        };
        view = std::make_unique<ScreenView>([this] { return model; }, std::move(c));
        // The view counts as shown for visibility, focus and layout, but no window appears.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(width, height);
        view->show();
        QCoreApplication::processEvents();
    }

    // Changes the model as the controller would, then notifies.
    void set(const std::function<void(ScreenModel&)>& change) {
        change(model);
        view->refresh();
        QCoreApplication::processEvents();
    }
    void stage(AssistantStage s) {
        set([s](ScreenModel& m) { m.stage = s; });
    }

    Panel* panel() const { return view->body()->stagePanel()->panel(); }

    QList<HezhangButton*> buttons() const {
        QList<HezhangButton*> shown;
        for (HezhangButton* b : panel()->findChildren<HezhangButton*>()) {
            // Visibility is judged relative to the panel; findChildren also returns hidden
            // buttons, which are left out here.
            if (b->isVisibleTo(panel())) {
                shown.append(b);
            }
        }
        return shown;
    }
    HezhangButton* button(const QString& label) const {
        for (HezhangButton* b : buttons()) {
            if (b->label() == label) {
                return b;
            }
        }
        return nullptr;
    }
    // "label[hint]" for an enabled button, "label(disabled)" otherwise, in order.
    QStringList buttonSummary() const {
        QStringList summary;
        for (HezhangButton* b : buttons()) {
            if (b->hasTap()) {
                summary.append(b->shortcutHint().isEmpty()
                                   ? b->label()
                                   : b->label() + QLatin1Char('[') + b->shortcutHint() + ']');
            } else {
                // A disabled button that still has a hint gets the suffix !hint, so a comparison
                // with the plain (disabled) text fails.
                summary.append(b->label() + QStringLiteral("(disabled)") +
                               (b->shortcutHint().isEmpty() ? QString() : QStringLiteral("!hint")));
            }
        }
        return summary;
    }

    QStringList take() {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the view itself, whichever child has the focus.
        QTest::keyClick(view.get(), Qt::Key(key), modifiers);
    }
};

} // namespace hezhang::test

#include "shell/AppFrame.h"

#include "design/Appearance.h"
#include "design/Palette.h"
#include "design/Typography.h"
#include "ui/AssistantScreen.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

namespace hezhang {

QString AppFrame::title() {
    return QStringLiteral("禾账 Ridi 助手");
}

AppFrame::AppFrame(std::shared_ptr<AssistantController> controller,
                   std::function<void(int)> exitRequest, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("app-frame"));
    setWindowTitle(title());
    applyTextDefaults();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_screen = new AssistantScreen(std::move(controller), this);
    m_screen->setExitHandler(std::move(exitRequest));
    layout->addWidget(m_screen);

    setAutoFillBackground(true);
    applyTheme();
    connect(&Appearance::instance(), &Appearance::changed, this, &AppFrame::applyTheme);
}

void AppFrame::applyTextDefaults() {
    // Only the family list: size and the rest stay the platform's, so dialogs the toolkit
    // draws (the standard alert among them) keep their own proportions.
    QFont font = QApplication::font();
    const QStringList families = uiFont(text::base().size).families();
    if (font.families() != families) {
        font.setFamilies(families);
        QApplication::setFont(font);
    }
}

void AppFrame::applyTheme() {
    ++m_themeApplications;
    const Palette& colors = currentPalette();

    QPalette own = palette();
    own.setColor(QPalette::Window, colors.background);
    setPalette(own);

    // The accent goes to the whole application (selections and links in toolkit dialogs too).
    // The window role is left alone: it stays the platform's, which is where the brightness is
    // read from.
    QPalette app = QApplication::palette();
    if (app.color(QPalette::Highlight) != colors.accent ||
        app.color(QPalette::Link) != colors.accent) {
        app.setColor(QPalette::Highlight, colors.accent);
        app.setColor(QPalette::Link, colors.accent);
        QApplication::setPalette(app);
    }
    update();
}

} // namespace hezhang

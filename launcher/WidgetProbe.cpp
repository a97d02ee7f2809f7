/*
 * Serves widget lookups from inside the event loop. The socket notifier wakes onReadable(), which
 * gathers bytes in m_pending until a line is whole, then searches the application's widgets and
 * prints the matches.
 */
#include "WidgetProbe.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// What a screen reader says for it: a text widget's own interface reads its text.
QString spokenName(QWidget* widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    return element != nullptr ? element->text(QAccessible::Name) : QString();
}

} // namespace

WidgetProbe::WidgetProbe(QObject* parent)
    : QObject(parent), m_input(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&m_input, &QSocketNotifier::activated, this, &WidgetProbe::onReadable);
}

void WidgetProbe::onReadable() {
    char buffer[256];
    // One read per activation: a second could block, and the notifier fires again while bytes
    // remain.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    if (got <= 0) {
        m_input.setEnabled(false); // the test closed its end
        return;
    }
    m_pending.append(buffer, int(got));
    // One read may bring several lines or half of one; an unfinished "fin" stays in m_pending for
    // the next read.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (!line.startsWith("find ")) {
            continue;
        }
        const QString name = QString::fromUtf8(line.mid(5));
        const QList<QWidget*> widgets = QApplication::allWidgets();
        for (QWidget* widget : widgets) {
            if (!widget->isVisible() ||
                (widget->accessibleName() != name && widget->objectName() != name &&
                 spokenName(widget) != name)) {
                continue;
            }
            const QPoint at = widget->mapToGlobal(QPoint(0, 0));
            std::printf("found %s %d %d %d %d\n", widget->metaObject()->className(), at.x(), at.y(),
                        widget->width(), widget->height());
        }
        std::printf("end\n");
        // Standard output to a pipe is buffered in blocks, so without this the reader would go on
        // waiting.
        std::fflush(stdout);
    }
}

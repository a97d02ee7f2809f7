/*
 * Answers role and name queries through the functions given at construction, calling them on each
 * query, so the name follows what the widget shows at that moment.
 */
#include "design/TextAccessibility.h"

#include <QWidget>

namespace hezhang {

TextAccessible::TextAccessible(QWidget* widget, ShownText shownText, RoleOf roleOf)
    : QAccessibleWidget(widget, QAccessible::StaticText), m_shownText(shownText), m_roleOf(roleOf) {
}

QAccessible::Role TextAccessible::role() const {
    return m_roleOf != nullptr ? m_roleOf(widget()) : QAccessible::StaticText;
}

QString TextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        // An accessible name set on the widget wins over its shown text.
        const QString given = widget()->accessibleName();
        return given.isEmpty() ? m_shownText(widget()) : given;
    }
    return QAccessibleWidget::text(t);
}

} // namespace hezhang

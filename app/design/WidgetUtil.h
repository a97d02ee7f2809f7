#pragma once

#include <QSizePolicy>
#include <QWidget>

namespace hezhang {

// Preferred across, its height following its width: the policy of every block whose text
// wraps. A block that must not grow past its hint takes QSizePolicy::Fixed vertically.
inline void heightForWidthPolicy(QWidget* widget,
                                 QSizePolicy::Policy vertical = QSizePolicy::Preferred) {
    QSizePolicy policy(QSizePolicy::Preferred, vertical);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
}

// Takes a widget that is being replaced off the screen at once and deletes it later: it may
// be running one of its own controls' actions right now. Null is ignored.
inline void discardLater(QWidget* widget) {
    if (widget != nullptr) {
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace hezhang

#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace hezhang {

// Plain text is read by assistive technology like any control: a widget that paints text is
// one element without children, named by what it shows. Each such widget installs a factory of
// its own, next to itself, that hands out a TextAccessible with its reading.
class TextAccessible : public QAccessibleWidget {
public:
    // What the widget shows (its name unless an accessible name is set), and its role.
    using ShownText = QString (*)(const QWidget*);
    using RoleOf = QAccessible::Role (*)(const QWidget*);

    TextAccessible(QWidget* widget, ShownText shownText, RoleOf roleOf = nullptr);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    ShownText m_shownText;
    RoleOf m_roleOf;
};

// Installs `factory` the first time a widget asks, once for the whole process.
template <QAccessible::InterfaceFactory factory> void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The factory that reads each `Widget` as text: what `shownText` returns, in the role `roleOf`
// gives (static text without one).
template <typename Widget, QString (*shownText)(const Widget&),
          QAccessible::Role (*roleOf)(const Widget&) = nullptr>
QAccessibleInterface* textAccessibleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<Widget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    TextAccessible::RoleOf role = nullptr;
    if constexpr (roleOf != nullptr) {
        role = [](const QWidget* w) {
            return roleOf(*static_cast<const Widget*>(w));
        };
    }
    return new TextAccessible(
        widget, [](const QWidget* w) { return shownText(*static_cast<const Widget*>(w)); }, role);
}

// Called by each `Widget` when it is built: its own objects are read as text from then on.
template <typename Widget, QString (*shownText)(const Widget&),
          QAccessible::Role (*roleOf)(const Widget&) = nullptr>
void installTextAccessible() {
    installAccessibleFactory<&textAccessibleFactory<Widget, shownText, roleOf>>();
}

} // namespace hezhang

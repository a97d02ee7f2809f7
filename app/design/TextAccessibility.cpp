#include "design/TextAccessibility.h"

#include "design/Badges.h"
#include "design/InlineText.h"
#include "design/Notice.h"
#include "design/TextLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>

namespace hezhang {

namespace {

QString shownText(QWidget* widget) {
    if (auto* label = qobject_cast<TextLabel*>(widget)) {
        return label->text();
    }
    if (auto* inlineText = qobject_cast<InlineText*>(widget)) {
        return inlineText->text();
    }
    if (auto* badge = qobject_cast<ToneBadge*>(widget)) {
        return badge->label();
    }
    return spokenNotice(*static_cast<Notice*>(widget));
}

// One element without children: what it shows is its name.
class TextAccessible : public QAccessibleWidget {
public:
    explicit TextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QAccessible::Role role() const override {
        if (auto* label = qobject_cast<TextLabel*>(widget())) {
            return label->isHeading() ? QAccessible::Heading : QAccessible::StaticText;
        }
        if (auto* notice = qobject_cast<Notice*>(widget())) {
            // Warnings and errors are alerts, the rest plain text; the tone word says which.
            const bool alert =
                notice->tone() == HezhangTone::amber || notice->tone() == HezhangTone::red;
            return alert ? QAccessible::AlertMessage : QAccessible::StaticText;
        }
        return QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString given = widget()->accessibleName();
            return given.isEmpty() ? shownText(widget()) : given;
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* textAccessibleFactory(const QString&, QObject* object) {
    if (qobject_cast<TextLabel*>(object) != nullptr ||
        qobject_cast<InlineText*>(object) != nullptr ||
        qobject_cast<ToneBadge*>(object) != nullptr || qobject_cast<Notice*>(object) != nullptr) {
        return new TextAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void installTextAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(textAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString spokenNotice(const Notice& notice) {
    QString word;
    switch (notice.tone()) {
    case HezhangTone::red:
        word = QStringLiteral("错误");
        break;
    case HezhangTone::amber:
        word = QStringLiteral("注意");
        break;
    default:
        word = QStringLiteral("提示");
        break;
    }
    QStringList parts;
    for (const TextLabel* label : {notice.titleLabel(), notice.messageLabel()}) {
        if (label != nullptr && !label->text().isEmpty()) {
            parts.append(label->text());
        }
    }
    return word + QStringLiteral("：") + parts.join(QLatin1Char(' '));
}

} // namespace hezhang

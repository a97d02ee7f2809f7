#pragma once

#include <QString>

namespace hezhang {

class Notice;

// Plain text is read by assistive technology like any control: a TextLabel, an InlineText or
// a ToneBadge is static text named by what it shows (a heading when the label is one), a
// Notice one element named by its tone word and its texts. Each of those widgets calls this when it
// is built; the factory is installed once.
void installTextAccessibility();

// "提示", "注意" or "错误" by the notice's tone, then its title and message.
QString spokenNotice(const Notice& notice);

} // namespace hezhang

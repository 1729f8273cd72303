/*
 * Exposes the shared tag colour and icon rules to QML by forwarding each call to tagviews, and
 * keeps no state of its own.
 */
#include "presentation/widgets/tags/tag_style.h"

#include "presentation/widgets/tags/tag_view_rules.h"

namespace vintorra {

QColor TagStyle::chipColor(const QString &color) const { return tagviews::chipColor(color); }

QColor TagStyle::iconAccent(const QString &color) const { return tagviews::iconAccent(color); }

QString TagStyle::iconPicture(const QString &key) const { return tagviews::resolveIcon(key); }

bool TagStyle::isChosenColor(const QString &entry, const QString &chosen) const {
    return tagviews::isChosenColor(entry, chosen);
}

QVariantList TagStyle::iconSet() const {
    QVariantList out;
    // QML gets plain maps because IconEntry is an ordinary C++ struct; the order of the set is
    // kept.
    for (const tagviews::IconEntry &entry : tagviews::iconSet())
        out.append(QVariantMap{{"key", entry.key}, {"label", entry.label}, {"picture", entry.picture}});
    return out;
}

} // namespace vintorra

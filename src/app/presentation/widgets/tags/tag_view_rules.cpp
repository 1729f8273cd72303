/*
 * Holds the stateless rules behind the tag views: reading colours, resolving icons, grouping
 * permissions, filtering and sorting tags, and wording short messages. Inputs are left unchanged
 * and results returned as new values, so the models can call these functions at any point. Colour
 * choice rests on isChosenColor(), which both the palette and the tap rule use, so they agree on
 * what counts as the same colour.
 */
#include "presentation/widgets/tags/tag_view_rules.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace vintorra::tagviews {

QColor fallbackColor() { return QColor(0x2B, 0xA9, 0xB3); }

// Strict reading: exactly "#" and six hex digits after trimming. "#EF4444" becomes 0xEF4444, while
// "#FFF" or an empty text gives the fallback.
QColor chipColor(const QString &color) {
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString trimmed = color.trimmed();
    if (!pattern.match(trimmed).hasMatch()) return fallbackColor();
    return QColor::fromRgb(trimmed.mid(1).toUInt(nullptr, 16));
}

QColor parseHexColor(const QString &text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok || digits.isEmpty()) return fallbackColor();
    // Keeps the low 24 bits, so "#80EF4444" loses its leading 80 and gives EF4444. Shorter text is
    // not expanded: "#FFF" is read as 000FFF.
    return QColor::fromRgb(static_cast<QRgb>(value & 0xFFFFFFu));
}

// The entry with the empty key must stay first, because resolveIcon() takes its picture as the
// default.
const QList<IconEntry> &iconSet() {
    static const QList<IconEntry> set = {
        {QString(), QStringLiteral("Нет"), QStringLiteral("label")},
        {QStringLiteral("shield"), QStringLiteral("Shield"), QStringLiteral("shield")},
        {QStringLiteral("star"), QStringLiteral("Star"), QStringLiteral("star")},
        {QStringLiteral("bolt"), QStringLiteral("Bolt"), QStringLiteral("bolt")},
        {QStringLiteral("megaphone"), QStringLiteral("Mega"), QStringLiteral("campaign")},
    };
    return set;
}

// Ignores case: "Megaphone" gives "campaign". An empty or unknown key gives "label".
QString resolveIcon(const QString &key) {
    const QString lower = key.toLower();
    for (const IconEntry &entry : iconSet())
        if (!entry.key.isEmpty() && entry.key == lower) return entry.picture;
    return iconSet().first().picture;
}

const QStringList &palette() {
    static const QStringList colours = {"#EF4444", "#F97316", "#EAB308", "#22C55E", "#06B6D4", "#3B82F6",
                                        "#6366F1", "#8B5CF6", "#EC4899", "#F43F5E", "#6B7280", "#78716C"};
    return colours;
}

QStringList paletteEntries(const QString &chosen) {
    QStringList out = palette();
    // A colour outside the palette goes in front so the current choice stays visible, making 13
    // entries instead of 12. "#ef4444" adds nothing, as it matches "#EF4444".
    if (!chosen.isEmpty() && std::none_of(out.cbegin(), out.cend(), [&](const QString &c) { return isChosenColor(c, chosen); }))
        out.prepend(chosen);
    return out;
}

bool isChosenColor(const QString &entry, const QString &chosen) {
    // An empty choice matches no entry, not even an empty one.
    return !chosen.isEmpty() && entry.toUpper() == chosen.toUpper();
}

QString colorAfterTap(const QString &chosen, const QString &tapped) {
    return isChosenColor(tapped, chosen) ? QString() : tapped;
}

QColor iconAccent(const QString &tagColor) {
    // No colour and an unreadable colour differ: the first gets this accent, the second the
    // fallback from parseHexColor().
    return tagColor.isEmpty() ? QColor(0x58, 0x65, 0xF2) : parseHexColor(tagColor);
}

QList<PermissionGroup> groupPermissions(const QList<SpacePermissionItem> &items) {
    QMap<QString, QList<SpacePermissionItem>> groups;  // ordered by name
    // A group is created only when an assignable item is added, so no heading appears without
    // items. Items keep their catalog order within the group.
    for (const SpacePermissionItem &item : items)
        if (item.assignableToTag) groups[item.group].append(item);
    QList<PermissionGroup> out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) out.append({it.key(), it.value()});
    return out;
}

bool permissionOn(const SpacePermissionItem &item, const QStringList &selected, bool readOnly) {
    // While editing, only the draft selection counts; otherwise a granted item could not be shown
    // as switched off.
    return selected.contains(item.code) || (readOnly && item.granted);
}

// Repeating a call changes nothing: a code already present isn't added twice.
QStringList toggledPermissions(const QStringList &selected, const QString &code, bool on) {
    QStringList out = selected;
    if (on && !out.contains(code)) out.append(code);
    if (!on) out.removeAll(code);
    return out;
}

QString deleteTagQuestion(const QString &name, int count) {
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    if (count <= 0) return QStringLiteral("Тег ") + quoted + QStringLiteral(" будет удалён.");
    return QStringLiteral("Тег ") + quoted + QStringLiteral(" назначен ") + QString::number(count) +
           QStringLiteral(" участник(ам). Удаление снимет тег и связанные права.");
}

QString tagLimitLine(qsizetype tagCount, int limit, bool canManageTags) {
    // A limit of zero or less hides the line. With 3 tags and a limit of 50 it ends in "3/50".
    if (!canManageTags || limit <= 0) return {};
    return QStringLiteral("Лимит тегов: %1/%2").arg(tagCount).arg(limit);
}

QList<SpaceTag> sortedByName(QList<SpaceTag> tags) {
    std::stable_sort(tags.begin(), tags.end(),
                     [](const SpaceTag &a, const SpaceTag &b) { return a.name.toLower() < b.name.toLower(); });
    return tags;
}

// Searching " mod " finds "Moderator" but skips it if the member already has that tag. A blank
// search keeps every unassigned tag.
QList<SpaceTag> candidateTags(const QList<SpaceTag> &all, const QStringList &assignedIds, const QString &search) {
    const QString needle = search.trimmed().toLower();
    QList<SpaceTag> out;
    for (const SpaceTag &tag : all) {
        if (assignedIds.contains(tag.id)) continue;
        if (!needle.isEmpty() && !tag.name.toLower().contains(needle)) continue;
        out.append(tag);
    }
    return sortedByName(std::move(out));
}

QString notFoundLine(qsizetype candidates, const QString &search) {
    const QString trimmed = search.trimmed();
    // Stays empty without a search text, so an empty list alone is not reported as a failed
    // search.
    if (candidates > 0 || trimmed.isEmpty()) return {};
    return QStringLiteral("Тег \"") + trimmed + QStringLiteral("\" не найден");
}

} // namespace vintorra::tagviews

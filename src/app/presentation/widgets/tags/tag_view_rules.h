#pragma once

#include "domain/entities/space_permission_item.h"
#include "domain/entities/space_tag.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace vintorra::tagviews {

// The colour of tags whose colour text cannot be read.
QColor fallbackColor();

// A chip's colour: the tag's colour trimmed when it is a hash and exactly six hexadecimal digits,
// else the fallback.
QColor chipColor(const QString &color);

// The pickers' reading: trimmed, the first "#" dropped, the rest read as a hexadecimal number whose
// lowest 24 bits are the colour; unreadable text gives the fallback.
QColor parseHexColor(const QString &text);

// The icon picture (a Material symbol name) of an icon key, compared in lower case; keys outside
// the icon set show the plain label.
QString resolveIcon(const QString &key);

struct IconEntry {
    QString key;
    QString label;
    QString picture;
};
// The five choices of the icon selector, in order; the first is "no icon".
const QList<IconEntry> &iconSet();

// The twelve palette colours, in order.
const QStringList &palette();
// What the palette shows: the twelve colours, with a chosen colour that is none of them (compared
// in upper case) put unchanged in front.
QStringList paletteEntries(const QString &chosen);
// Whether `entry` is the chosen colour (compared in upper case; an empty choice marks nothing).
bool isChosenColor(const QString &entry, const QString &chosen);
// The colour a tap on `tapped` reports: empty when it was the chosen one (no colour), else itself.
QString colorAfterTap(const QString &chosen, const QString &tapped);
// The icon selector's accent: the tag colour read by parseHexColor, or #5865F2 without a colour.
QColor iconAccent(const QString &tagColor);

struct PermissionGroup {
    QString name;
    QList<SpacePermissionItem> items;
};
// The assignable items grouped by `group`, the groups in ascending text order (an empty name
// first), the items of a group in their catalog order.
QList<PermissionGroup> groupPermissions(const QList<SpacePermissionItem> &items);
// Whether a switch shows on: the selection holds the code; read-only also when the item is granted.
bool permissionOn(const SpacePermissionItem &item, const QStringList &selected, bool readOnly);
// The selection after flipping `code` to `on` (a copy; order kept, a new code appended).
QStringList toggledPermissions(const QStringList &selected, const QString &code, bool on);

// The text of the delete question for a tag carried by `count` members.
QString deleteTagQuestion(const QString &name, int count);
// The management panel's limit line, or empty when it is not shown.
QString tagLimitLine(qsizetype tagCount, int limit, bool canManageTags);
// Tags ordered by name compared in lower case (stable).
QList<SpaceTag> sortedByName(QList<SpaceTag> tags);
// The tags the assigner offers: those the member lacks, whose name contains the trimmed search in
// any letter case, ordered by name in lower case.
QList<SpaceTag> candidateTags(const QList<SpaceTag> &all, const QStringList &assignedIds, const QString &search);
// The assigner's line when nothing matches a search, or empty.
QString notFoundLine(qsizetype candidates, const QString &search);

} // namespace vintorra::tagviews

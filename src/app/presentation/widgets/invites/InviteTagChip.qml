import QtQuick
import Vintorra

// A tag a link or request gives: the space's chip, or "Тег удалён" for a tag that no longer exists.
Item {
    id: holder
    property var chip: ({})
    implicitWidth: chip.deleted ? gone.implicitWidth : tagChip.implicitWidth
    implicitHeight: chip.deleted ? gone.implicitHeight : tagChip.implicitHeight
    SpaceTagChip { id: tagChip; visible: !holder.chip.deleted; compact: true; name: holder.chip.name || ""; tagColor: holder.chip.color || "" }
    InviteStatusPill { id: gone; visible: !!holder.chip.deleted; text: "Тег удалён"; tint: Theme.scheme.onSurfaceVariant }
}

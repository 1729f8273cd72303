pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The custom links of a space: the active list or the archive, as a table or as stacked rows.
ColumnLayout {
    id: section
    objectName: "customLinks"

    required property InviteLinksTabModel model
    property bool tableForm: true

    signal revokeRequested(string linkId)
    signal createRequested()

    spacing: 8

    function statusColor(role) {
        return role === "warning" ? Theme.warning : role === "muted" ? Theme.scheme.onSurfaceVariant : Theme.accent
    }

    GridLayout {
        columns: section.width >= 680 ? 2 : 1
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            AppText { text: "Отдельные ссылки"; font.bold: true }
            AppText {
                text: "Для кампаний, подрядчиков, кандидатов и временного доступа."
                color: Theme.scheme.onSurfaceVariant
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
        Flow {
            spacing: 8
            Button {
                objectName: "activeLinksSegment"
                text: "Активные " + section.model.activeCount
                checkable: true
                checked: !section.model.archiveSelected
                onClicked: section.model.archiveSelected = false
            }
            Button {
                objectName: "archivedLinksSegment"
                text: "Архив " + section.model.archivedCount
                checkable: true
                checked: section.model.archiveSelected
                onClicked: section.model.archiveSelected = true
            }
            AuthButton {
                text: "Новая ссылка"
                isPrimary: false
                hasAction: section.model.allowInviteLinks
                onClicked: section.createRequested()
            }
        }
    }

    ColumnLayout {
        objectName: "noCustomLinks"
        visible: rows.count === 0
        Layout.fillWidth: true
        Layout.topMargin: 12
        MaterialIcon { name: section.model.archiveSelected ? "inventory_2" : "add_link"; Layout.alignment: Qt.AlignHCenter }
        AppText {
            text: section.model.archiveSelected ? "Архив пуст" : "Отдельных ссылок пока нет"
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            text: section.model.archiveSelected ? "Истёкшие и отозванные ссылки появятся здесь."
                                                : "Для обычного приглашения используйте основную ссылку."
            color: Theme.scheme.onSurfaceVariant
            Layout.alignment: Qt.AlignHCenter
        }
    }

    RowLayout {
        visible: section.tableForm && rows.count > 0
        Layout.fillWidth: true
        AppText { text: "Название"; textStyle: Theme.labelSmall; Layout.preferredWidth: 3; Layout.fillWidth: true }
        AppText { text: "Режим"; textStyle: Theme.labelSmall; Layout.preferredWidth: 1; Layout.fillWidth: true }
        AppText { text: "Использования"; textStyle: Theme.labelSmall; Layout.preferredWidth: 1; Layout.fillWidth: true }
        AppText { text: "Срок"; textStyle: Theme.labelSmall; Layout.preferredWidth: 1; Layout.fillWidth: true }
        AppText { text: "Теги"; textStyle: Theme.labelSmall; Layout.preferredWidth: 2; Layout.fillWidth: true }
        AppText { text: "Действия"; textStyle: Theme.labelSmall; Layout.preferredWidth: 64 }
    }

    Repeater {
        id: rows
        model: section.model.customLinks
        delegate: GridLayout {
            id: row
            required property int index
            required property string linkId
            required property string label
            required property string statusLabel
            required property string statusRole
            required property bool requiresApproval
            required property string usesText
            required property string expiresText
            required property string activityText
            required property bool unrestricted
            required property var tags
            required property string url
            required property bool canAct
            required property bool canCopy
            required property bool revoking
            objectName: "customLink_" + linkId
            Layout.fillWidth: true
            columns: section.tableForm ? 6 : 2

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                RowLayout {
                    AppText { text: row.label; elide: Text.ElideRight; Layout.maximumWidth: 260 }
                    InviteStatusPill { text: row.statusLabel; tint: section.statusColor(row.statusRole) }
                }
                AppText { text: row.activityText; textStyle: Theme.bodySmall; color: Theme.scheme.onSurfaceVariant; elide: Text.ElideRight }
            }
            InviteStatusPill {
                visible: section.tableForm
                text: row.requiresApproval ? "По заявке" : "Сразу"
                tint: row.requiresApproval ? Theme.accent : Theme.success
                Layout.preferredWidth: 1
                Layout.fillWidth: false
            }
            AppText { visible: section.tableForm; text: row.usesText; elide: Text.ElideRight; Layout.preferredWidth: 1; Layout.fillWidth: true }
            Item {
                visible: section.tableForm
                Layout.preferredWidth: 1
                Layout.fillWidth: true
                implicitHeight: 24
                InviteStatusPill { visible: row.unrestricted; text: "Без ограничений"; tint: Theme.warning }
                AppText { visible: !row.unrestricted; text: row.expiresText; elide: Text.ElideRight; width: parent.width }
            }
            Flow {
                visible: section.tableForm
                Layout.preferredWidth: 2
                Layout.fillWidth: true
                spacing: 4
                AppText { visible: row.tags.length === 0; text: "Без тегов"; textStyle: Theme.bodySmall }
                Repeater {
                    model: row.tags.slice(0, 3)
                    InviteTagChip { required property var modelData; chip: modelData }
                }
                InviteStatusPill { visible: row.tags.length > 3; text: "+" + (row.tags.length - 3); tint: Theme.scheme.onSurfaceVariant }
            }
            IconButton {
                objectName: "linkActions_" + row.linkId
                iconName: "more_vert"
                tip: "Действия ссылки"
                enabled: row.canAct
                iconColor: enabled ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                Layout.preferredWidth: 64
                onClicked: linkMenu.popup()
                AppMenu {
                    id: linkMenu
                    AppMenuItem { text: "Скопировать"; iconName: "content_copy"; enabled: row.canCopy; onTriggered: section.model.copy(row.url, "") }
                    AppMenuItem { text: "Поделиться"; iconName: "share"; enabled: row.canCopy; onTriggered: section.model.share(row.url) }
                    AppMenuItem {
                        objectName: "revokeLink_" + row.linkId
                        text: "Отозвать"
                        iconName: row.revoking ? "hourglass_empty" : "link_off"
                        onTriggered: section.revokeRequested(row.linkId)
                    }
                }
            }

            // Stacked form: the facts on one line, the risk, the tags.
            AppText {
                visible: !section.tableForm
                Layout.columnSpan: 2
                text: (row.requiresApproval ? "По заявке" : "Сразу") + " · " + row.usesText + " · " + row.expiresText
                textStyle: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }
            InviteStatusPill { visible: !section.tableForm && row.unrestricted; text: "Без ограничений"; tint: Theme.warning; Layout.columnSpan: 2 }
            Flow {
                visible: !section.tableForm && row.tags.length > 0
                Layout.columnSpan: 2
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: row.tags.slice(0, 4)
                    InviteTagChip { required property var modelData; chip: modelData }
                }
                InviteStatusPill { visible: row.tags.length > 4; text: "+" + (row.tags.length - 4); tint: Theme.scheme.onSurfaceVariant }
            }
            Rectangle {
                visible: row.index < rows.count - 1
                Layout.columnSpan: section.tableForm ? 6 : 2
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.components.hairline
            }
        }
    }
}

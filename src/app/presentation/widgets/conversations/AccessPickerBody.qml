pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The body the members-and-tags step and the access screen share: the conversation's strip, the
// picked people and tags as chips, the "Участники" and "Теги" tabs with their pickers, the error
// banner and the hint while nothing is picked. Everything it shows comes from its controller.
ColumnLayout {
    id: root

    property AccessPickerController controller
    property string hint

    spacing: 0

    Rectangle {
        objectName: "conversationStrip"
        Layout.fillWidth: true
        implicitHeight: 48
        color: Theme.scheme.surfaceContainer
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8
            MaterialIcon { name: root.controller && root.controller.voice ? "mic" : "lock"; size: 20; color: Theme.scheme.onSurfaceVariant }
            Text {
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.controller ? root.controller.conversationName : ""
                font.pixelSize: 15
                font.bold: true
                color: Theme.scheme.onSurface
            }
        }
    }

    ColumnLayout {
        objectName: "selectedChips"
        visible: root.controller !== null && root.controller.selectionCaption.length > 0
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 6
        Text { text: root.controller ? root.controller.selectionCaption : ""; font.pixelSize: 12; color: Theme.appColors.mutedText }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: root.controller ? root.controller.chips : []
                delegate: Row {
                    id: chip
                    required property var modelData
                    SpaceTagChip {
                        visible: chip.modelData.kind === "tag"
                        compact: true
                        removable: true
                        name: chip.modelData.label
                        tagColor: chip.modelData.colour
                        onRemoveClicked: root.controller.removeTag(chip.modelData.id)
                    }
                    Rectangle {
                        visible: chip.modelData.kind !== "tag"
                        radius: 12
                        height: 24
                        width: personRow.implicitWidth + 12
                        color: Theme.scheme.surfaceContainerHigh
                        RowLayout {
                            id: personRow
                            anchors.centerIn: parent
                            spacing: 4
                            UserAvatar { size: 20; url: chip.modelData.avatarUrl; name: chip.modelData.name; seedId: chip.modelData.id }
                            Text { text: chip.modelData.label; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.scheme.onSurface }
                            AbstractButton {
                                visible: chip.modelData.removable
                                implicitWidth: 16
                                implicitHeight: 16
                                contentItem: MaterialIcon { name: "close"; size: 14; color: Theme.appColors.mutedText }
                                onClicked: root.controller.removeMember(chip.modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        objectName: "tabs"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        spacing: 8
        Repeater {
            model: [{ label: "Участники", icon: "people" }, { label: "Теги", icon: "label" }]
            delegate: AbstractButton {
                id: tab
                required property var modelData
                required property int index
                readonly property bool active: root.controller !== null && root.controller.activeTab === tab.index
                objectName: "tab" + tab.index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 36
                onClicked: root.controller.setActiveTab(tab.index)
                background: Rectangle {
                    radius: 8
                    color: tab.active ? Qt.alpha(Theme.accent, 0.10) : "transparent"
                    border.color: tab.active ? Qt.alpha(Theme.accent, 0.25) : Theme.scheme.outlineVariant
                    FocusRing { shown: tab.visualFocus; radius: 8 }
                }
                contentItem: Row {
                    spacing: 6
                    leftPadding: (tab.width - implicitWidth) / 2
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: tab.modelData.icon; size: 18; color: tab.active ? Theme.accent : Theme.appColors.mutedText }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.label
                        font.pixelSize: 14
                        font.weight: tab.active ? Font.DemiBold : Font.Normal
                        color: tab.active ? Theme.accent : Theme.appColors.mutedText
                    }
                }
            }
        }
    }

    ErrorMessageBanner {
        objectName: "errorBanner"
        Layout.fillWidth: true
        Layout.margins: 12
        visible: root.controller !== null && root.controller.error.length > 0
        message: root.controller ? root.controller.error : ""
    }

    // The member picker.
    ColumnLayout {
        objectName: "memberPicker"
        visible: root.controller !== null && root.controller.activeTab === 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.margins: 12
        spacing: 6
        TextField {
            id: search
            objectName: "memberSearch"
            Layout.fillWidth: true
            placeholderText: "Поиск участников..."
            onTextChanged: root.controller.memberPicker.setQuery(text)
            Connections {
                target: root.controller
                function onActiveTabChanged() { search.text = "" }
            }
        }
        Text {
            visible: root.controller !== null && root.controller.memberPicker.queryHint.length > 0
            text: root.controller ? root.controller.memberPicker.queryHint : ""
            color: Theme.danger
            font.pixelSize: 12
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusySpinner { anchors.centerIn: parent; visible: root.controller !== null && root.controller.memberPicker.loading; running: visible }
            Text {
                anchors.centerIn: parent
                visible: root.controller !== null && (root.controller.memberPicker.error.length > 0 || root.controller.memberPicker.noneFound)
                text: !root.controller ? "" : (root.controller.memberPicker.error.length > 0 ? root.controller.memberPicker.error : "Участники не найдены")
                color: root.controller && root.controller.memberPicker.error.length > 0 ? Theme.danger : Theme.appColors.mutedText
            }
            ListView {
                objectName: "memberList"
                anchors.fill: parent
                clip: true
                model: root.controller ? root.controller.memberPicker : null
                delegate: AbstractButton {
                    id: memberRow
                    required property string userId
                    required property string displayName
                    required property string subtitle
                    required property string avatarUrl
                    required property bool selected
                    required property bool isMe
                    objectName: "member_" + userId
                    width: ListView.view.width
                    implicitHeight: 52
                    hoverEnabled: true
                    onClicked: if (!memberRow.isMe) root.controller.toggleMember(memberRow.userId)
                    background: Rectangle { color: memberRow.hovered ? Theme.hoverOverlay : "transparent" }
                    contentItem: RowLayout {
                        spacing: 10
                        UserAvatar { size: 36; url: memberRow.avatarUrl; name: memberRow.displayName; seedId: memberRow.userId }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text { Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText; text: memberRow.displayName; font.pixelSize: 14; color: Theme.scheme.onSurface }
                            Text { Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText; text: memberRow.subtitle; font.pixelSize: 12; color: Theme.appColors.mutedText }
                        }
                        Text { visible: memberRow.isMe; text: "Вы"; color: Theme.appColors.mutedText; font.pixelSize: 13 }
                        CheckBox {
                            visible: !memberRow.isMe
                            checked: memberRow.selected
                            onClicked: root.controller.toggleMember(memberRow.userId)
                        }
                    }
                }
            }
        }
    }

    // The tag picker.
    ColumnLayout {
        objectName: "tagPicker"
        visible: root.controller !== null && root.controller.activeTab === 1
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.margins: 12
        spacing: 6
        TextField {
            id: filter
            objectName: "tagFilter"
            Layout.fillWidth: true
            placeholderText: "Фильтр тегов..."
            onTextChanged: root.controller.tagPicker.setFilter(text)
            Connections {
                target: root.controller
                function onActiveTabChanged() { filter.text = "" }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusySpinner { anchors.centerIn: parent; visible: root.controller !== null && root.controller.tagPicker.loading; running: visible }
            Text {
                anchors.centerIn: parent
                visible: root.controller !== null && (root.controller.tagPicker.error.length > 0 || root.controller.tagPicker.emptyText.length > 0)
                text: !root.controller ? "" : (root.controller.tagPicker.error.length > 0 ? root.controller.tagPicker.error : root.controller.tagPicker.emptyText)
                textFormat: Text.PlainText
                color: root.controller && root.controller.tagPicker.error.length > 0 ? Theme.danger : Theme.appColors.mutedText
            }
            ListView {
                objectName: "tagList"
                anchors.fill: parent
                clip: true
                model: root.controller ? root.controller.tagPicker : null
                delegate: AbstractButton {
                    id: tagRow
                    required property string tagId
                    required property string name
                    required property string colour
                    required property string tagIcon
                    required property bool selected
                    objectName: "tag_" + tagId
                    width: ListView.view.width
                    implicitHeight: 44
                    hoverEnabled: true
                    onClicked: root.controller.toggleTag(tagRow.tagId)
                    background: Rectangle { color: tagRow.hovered ? Theme.hoverOverlay : "transparent" }
                    contentItem: RowLayout {
                        SpaceTagChip { compact: true; name: tagRow.name; tagColor: tagRow.colour; icon: tagRow.tagIcon }
                        Item { Layout.fillWidth: true }
                        CheckBox { checked: tagRow.selected; onClicked: root.controller.toggleTag(tagRow.tagId) }
                    }
                }
            }
        }
    }

    Text {
        objectName: "hint"
        visible: root.controller !== null && !root.controller.hasSelection
        Layout.fillWidth: true
        Layout.margins: 12
        horizontalAlignment: Text.AlignHCenter
        text: root.hint
        color: Theme.appColors.mutedText
        font.pixelSize: 13
    }
}

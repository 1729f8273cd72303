import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The current space at the top of the conversation list, and the menu of every space with its
// activity, the current space's actions and the entry that creates a space. The holders default to
// the root view's singletons; navigation is left to the page that holds the selector.
Item {
    id: root

    property QtObject spaces: typeof SpacesProvider !== "undefined" ? SpacesProvider : null
    property QtObject activity: typeof CrossSpaceActivityProvider !== "undefined" ? CrossSpaceActivityProvider : null
    property QtObject mute: null
    property bool dark: true
    readonly property alias viewModel: vm
    readonly property alias menu: menuPopup

    signal createSpaceRequested()
    signal settingsRequested(var space)
    signal tagsRequested(string spaceId)
    signal integrationsRequested(string spaceId)

    implicitWidth: 240
    implicitHeight: 44

    SpaceSelectorViewModel {
        id: vm
        spaces: root.spaces
        activity: root.activity
        mute: root.mute
        onCreateSpaceRequested: root.createSpaceRequested()
        onSettingsRequested: space => root.settingsRequested(space)
        onTagsRequested: spaceId => root.tagsRequested(spaceId)
        onIntegrationsRequested: spaceId => root.integrationsRequested(spaceId)
        onMuteDialogRequested: muteDialog.open()
    }

    // Empty list: only the way to create a space.
    ItemDelegate {
        anchors.fill: parent
        visible: vm.isEmpty
        onClicked: root.createSpaceRequested()
        contentItem: RowLayout {
            spacing: 8
            SpacesIcon { glyph: 0xe147; color: "#2BA9B3" }
            Label {
                Layout.fillWidth: true
                text: "Создать пространство"
                color: "#2BA9B3"
                font.weight: Font.Medium
            }
        }
    }

    // Closed selector.
    ItemDelegate {
        id: header
        anchors.fill: parent
        visible: !vm.isEmpty
        hoverEnabled: true
        onClicked: {
            vm.menuOpen = true
            menuPopup.open()
        }
        ToolTip.visible: hovered && !vm.menuOpen
        ToolTip.delay: 500
        ToolTip.text: vm.tooltip

        background: Rectangle {
            color: Qt.rgba(0.5, 0.5, 0.5, vm.menuOpen ? 0.4 * 0.35 : 0)
            radius: 6
            Behavior on color { ColorAnimation { duration: 150 } }
        }

        contentItem: RowLayout {
            spacing: 8
            SpaceAvatar {
                visible: vm.hasCurrent
                size: 22
                dark: root.dark
                spaceId: vm.hasCurrent ? vm.current.spaceId : undefined
                spaceName: vm.current.name
                avatarUrl: vm.current.avatarUrl
                avatarLarge: vm.current.avatarLarge
                avatarMedium: vm.current.avatarMedium
                avatarSmall: vm.current.avatarSmall
            }
            Label {
                Layout.fillWidth: true
                text: vm.currentName
                elide: Text.ElideRight
                font.weight: Font.DemiBold
            }
            SpacesIcon {
                visible: vm.currentMuted
                glyph: 0xe7f6
                size: 16
                opacity: 0.6
                ToolTip.visible: mutedHover.hovered && !isNaN(vm.currentMutedUntil.getTime())
                ToolTip.text: "До " + Qt.formatDateTime(vm.currentMutedUntil, "dd.MM HH:mm")
                HoverHandler { id: mutedHover }
            }
            Rectangle {
                visible: vm.otherMentionsText !== ""
                height: 18
                width: Math.max(18, mentions.implicitWidth + 10)
                radius: 9
                color: "#5865F2"
                Text {
                    id: mentions
                    anchors.centerIn: parent
                    text: vm.otherMentionsText
                    color: "white"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
            SpacesIcon {
                glyph: vm.menuOpen ? 0xe5ce : 0xe5cf
                size: 18
                opacity: 0.7
            }
        }
    }

    Popup {
        id: menuPopup
        y: root.height + 4
        width: Math.max(root.width, 300)
        padding: 6
        onClosed: vm.menuOpen = false

        component MenuHeading: Label {
            Layout.fillWidth: true
            leftPadding: 8
            topPadding: 6
            bottomPadding: 4
            font.pixelSize: 11
            font.weight: Font.DemiBold
            opacity: 0.6
            elide: Text.ElideRight
        }

        component MenuEntry: ItemDelegate {
            id: entry
            property int glyph: 0
            property color tint: palette.text
            Layout.fillWidth: true
            implicitHeight: 36
            contentItem: RowLayout {
                spacing: 10
                SpacesIcon { glyph: entry.glyph; color: entry.tint }
                Label { Layout.fillWidth: true; text: entry.text; color: entry.tint }
            }
        }

        contentItem: ColumnLayout {
            spacing: 0

            MenuHeading { text: "ПРОСТРАНСТВА" }

            ListView {
                id: spaceList
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 320)
                clip: true
                model: vm.model
                boundsBehavior: Flickable.StopAtBounds

                delegate: ItemDelegate {
                    id: row
                    required property string spaceId
                    required property string name
                    required property string description
                    required property string avatarUrl
                    required property string avatarLarge
                    required property string avatarMedium
                    required property string avatarSmall
                    required property bool isCurrent
                    required property bool showBadges
                    required property bool voiceVisible
                    required property string voiceText
                    required property bool countVisible
                    required property string countText
                    required property color countColor
                    required property real countOpacity

                    width: ListView.view.width
                    implicitHeight: 48
                    onClicked: {
                        menuPopup.close()
                        vm.activate(spaceId)
                    }

                    contentItem: RowLayout {
                        spacing: 10
                        SpaceAvatar {
                            size: 22
                            dark: root.dark
                            spaceId: row.spaceId
                            spaceName: row.name
                            avatarUrl: row.avatarUrl
                            avatarLarge: row.avatarLarge
                            avatarMedium: row.avatarMedium
                            avatarSmall: row.avatarSmall
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                Layout.fillWidth: true
                                text: row.name
                                elide: Text.ElideRight
                                font.weight: row.isCurrent ? Font.Bold : Font.Normal
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.description
                                elide: Text.ElideRight
                                font.pixelSize: 11
                                opacity: 0.6
                            }
                        }
                        SpacesIcon {
                            visible: row.isCurrent
                            glyph: 0xe5ca
                            size: 16
                            color: "#2BA9B3"
                        }
                        SpaceActivityBadges {
                            visible: row.showBadges
                            voiceVisible: row.voiceVisible
                            voiceText: row.voiceText
                            countVisible: row.countVisible
                            countText: row.countText
                            countColor: row.countColor
                            countOpacity: row.countOpacity
                        }
                    }
                }
            }

            MenuHeading {
                visible: vm.hasCurrent
                text: vm.currentName.toUpperCase()
            }
            MenuEntry {
                visible: vm.hasCurrent
                text: "Настройки"
                glyph: 0xe8b8
                onClicked: { menuPopup.close(); vm.activate("__settings__") }
            }
            MenuEntry {
                visible: vm.hasCurrent
                text: "Теги и права"
                glyph: 0xe892
                onClicked: { menuPopup.close(); vm.activate("__tags__") }
            }
            MenuEntry {
                visible: vm.hasCurrent
                text: "Интеграции"
                glyph: 0xe87b
                onClicked: { menuPopup.close(); vm.activate("__integrations__") }
            }
            MenuEntry {
                visible: vm.hasCurrent
                text: vm.currentMuted ? "Включить уведомления" : "Отключить уведомления"
                glyph: vm.currentMuted ? 0xe7f4 : 0xe7f6
                onClicked: { menuPopup.close(); vm.activate(vm.currentMuted ? "__unmute__" : "__mute__") }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
            }
            MenuEntry {
                text: "Создать пространство"
                glyph: 0xe147
                tint: "#2BA9B3"
                onClicked: { menuPopup.close(); vm.activate("__create_space__") }
            }
        }
    }

    Dialog {
        id: muteDialog
        title: "Отключить уведомления на..."
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        standardButtons: Dialog.Cancel

        ColumnLayout {
            spacing: 0
            Repeater {
                model: vm.muteDurations
                delegate: ItemDelegate {
                    required property var modelData
                    Layout.fillWidth: true
                    text: modelData.label
                    onClicked: {
                        muteDialog.close()
                        vm.muteCurrent(modelData.seconds)
                    }
                }
            }
        }
    }
}

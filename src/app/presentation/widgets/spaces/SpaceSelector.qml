pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The current space at the top of the conversation list, and the menu of every space with its
// activity, the current space's actions and the entry that creates a space. The holders default to
// the root view's singletons; the pages it opens are pushed through the navigator.
Item {
    id: root

    property QtObject spaces: typeof SpacesProvider !== "undefined" ? SpacesProvider : null
    property QtObject activity: typeof CrossSpaceActivityProvider !== "undefined" ? CrossSpaceActivityProvider : null
    // Null: the notification settings' own, when the client has them.
    property QtObject mute: null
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
        navigator: Navigator
        onCreateSpaceRequested: {
            root.createSpaceRequested()
            Navigator.push("CreateSpaceScreen", { popOnSuccess: true })
        }
        onSettingsRequested: space => {
            root.settingsRequested(space)
            Navigator.push("EditSpaceScreen", { space: space })
        }
        onTagsRequested: spaceId => {
            root.tagsRequested(spaceId)
            Navigator.push("SpaceMembersScreen", { spaceId: spaceId, showTagsPanel: true })
        }
        onIntegrationsRequested: spaceId => {
            root.integrationsRequested(spaceId)
            Navigator.push("IntegrationsScreen", { spaceId: spaceId })
        }
        onSoundboardRequested: spaceId => Navigator.push("SoundboardManagementScreen", { spaceId: spaceId, canManage: true })
        onMuteDialogRequested: muteDialog.open()
    }

    // Empty list: only the way to create a space.
    ItemDelegate {
        anchors.fill: parent
        visible: vm.isEmpty
        objectName: "createFirstSpace"
        onClicked: vm.activate("__create_space__")
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon { name: "add_circle"; color: Theme.accent }
            Text {
                Layout.fillWidth: true
                text: "Создать пространство"
                color: Theme.accent
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }
    }

    // Closed selector.
    ItemDelegate {
        id: header
        objectName: "selectorHeader"
        anchors.fill: parent
        visible: !vm.isEmpty
        hoverEnabled: true
        // It opens the menu like a button: Tab stops here.
        focusPolicy: Qt.StrongFocus
        onClicked: {
            vm.menuOpen = true
            menuPopup.open()
        }
        ToolTip.visible: hovered && !vm.menuOpen
        ToolTip.delay: 500
        ToolTip.text: vm.tooltip

        background: Rectangle {
            readonly property color highlight: Theme.scheme.surfaceContainerHighest
            color: vm.menuOpen ? Qt.alpha(highlight, 0.4)
                               : (header.hovered ? Theme.hoverOverlay : "transparent")
            radius: 6
            Behavior on color { ColorAnimation { duration: 150 } }
            FocusRing { shown: header.visualFocus; inset: true; radius: 6 }
        }

        contentItem: RowLayout {
            spacing: 8
            SpaceAvatar {
                visible: vm.hasCurrent
                size: 22
                spaceId: vm.hasCurrent ? vm.current.spaceId : undefined
                spaceName: vm.current.name
                avatarUrl: vm.current.avatarUrl
                avatarLarge: vm.current.avatarLarge
                avatarMedium: vm.current.avatarMedium
                avatarSmall: vm.current.avatarSmall
            }
            Text {
                objectName: "currentSpaceName"
                Layout.fillWidth: true
                text: vm.currentName
                elide: Text.ElideRight
                color: Theme.scheme.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            // Inside the button's contentItem nothing has an id (it would make the style build its
            // own contentItem first): the muted mark hovers as a Control, the badge sizes itself.
            Control {
                visible: vm.currentMuted
                hoverEnabled: true
                padding: 0
                ToolTip.visible: hovered && !isNaN(vm.currentMutedUntil.getTime())
                ToolTip.text: "До " + Qt.formatDateTime(vm.currentMutedUntil, "dd.MM HH:mm")
                contentItem: MaterialIcon {
                    name: "notifications_off"
                    size: 16
                    color: Theme.scheme.onSurfaceVariant
                }
            }
            Text {
                objectName: "otherMentions"
                visible: vm.otherMentionsText !== ""
                Layout.preferredHeight: 18
                Layout.preferredWidth: Math.max(18, implicitWidth)
                leftPadding: 5
                rightPadding: 5
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: vm.otherMentionsText
                color: Theme.onAccent
                font.pixelSize: 11
                font.weight: Font.DemiBold
                Rectangle {
                    anchors.fill: parent
                    z: -1
                    radius: 9
                    color: Theme.mentionBadge
                }
            }
            MaterialIcon {
                name: vm.menuOpen ? "expand_less" : "expand_more"
                size: 18
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }

    Popup {
        id: menuPopup
        y: root.height + 4
        width: Math.max(root.width, 300)
        padding: 6
        onClosed: vm.menuOpen = false
        background: Rectangle {
            radius: 8
            color: Theme.components.popupMenuBackground
            border.width: 1
            border.color: Theme.scheme.outlineVariant
        }

        component MenuHeading: Text {
            Layout.fillWidth: true
            leftPadding: 8
            topPadding: 6
            bottomPadding: 4
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.scheme.onSurfaceVariant
            elide: Text.ElideRight
        }

        component MenuEntry: ItemDelegate {
            id: entry
            property string iconName
            property color tint: Theme.scheme.onSurface
            Layout.fillWidth: true
            implicitHeight: 36
            contentItem: RowLayout {
                spacing: 10
                MaterialIcon { name: entry.iconName; size: 18; color: entry.tint }
                Text { Layout.fillWidth: true; text: entry.text; color: entry.tint; font.pixelSize: 14 }
            }
        }

        // The menu is the popup's one child (not its contentItem), so its list can have an id.
        ColumnLayout {
            anchors.fill: parent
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
                    objectName: "spaceRow_" + spaceId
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
                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                elide: Text.ElideRight
                                color: Theme.scheme.onSurface
                                font.pixelSize: 14
                                font.weight: row.isCurrent ? Font.Bold : Font.Normal
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.description
                                elide: Text.ElideRight
                                color: Theme.scheme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                        }
                        MaterialIcon {
                            visible: row.isCurrent
                            name: "check"
                            size: 16
                            color: Theme.accent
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
                visible: vm.offersSettings || vm.offersTags || vm.offersIntegrations || vm.offersSoundboard || vm.offersMute
                text: vm.currentName.toUpperCase()
            }
            MenuEntry {
                objectName: "spaceMenuSettings"
                visible: vm.offersSettings
                text: "Настройки"
                iconName: "settings"
                onClicked: { menuPopup.close(); vm.activate("__settings__") }
            }
            MenuEntry {
                objectName: "spaceMenuTags"
                visible: vm.offersTags
                text: "Теги и права"
                iconName: "label"
                onClicked: { menuPopup.close(); vm.activate("__tags__") }
            }
            MenuEntry {
                objectName: "spaceMenuIntegrations"
                visible: vm.offersIntegrations
                text: "Интеграции"
                iconName: "extension"
                onClicked: { menuPopup.close(); vm.activate("__integrations__") }
            }
            MenuEntry {
                objectName: "spaceMenuSoundboard"
                visible: vm.offersSoundboard
                text: "Звуки звонка"
                iconName: "library_music"
                onClicked: { menuPopup.close(); vm.activate("__soundboard__") }
            }
            MenuEntry {
                objectName: "spaceMenuMute"
                visible: vm.offersMute
                text: vm.currentMuted ? "Включить уведомления" : "Отключить уведомления"
                iconName: vm.currentMuted ? "notifications" : "notifications_off"
                onClicked: { menuPopup.close(); vm.activate(vm.currentMuted ? "__unmute__" : "__mute__") }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Theme.components.divider
            }
            MenuEntry {
                text: "Создать пространство"
                iconName: "add_circle"
                tint: Theme.accent
                onClicked: { menuPopup.close(); vm.activate("__create_space__") }
            }
        }
    }

    Dialog {
        id: muteDialog
        title: "Отключить уведомления на..."
        modal: true
        parent: root.Window.window ? root.Window.window.contentItem : root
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

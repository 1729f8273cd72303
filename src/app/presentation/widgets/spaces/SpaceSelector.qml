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
        onMuteDialogRequested: {
            muteDialog.active = true;
            (muteDialog.item as SpaceMuteDialog).open()
        }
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
        // Escape reaches a popup only while it holds the focus.
        focus: true
        onClosed: vm.menuOpen = false
        background: Rectangle {
            radius: 8
            color: Theme.components.popupMenuBackground
            border.width: 1
            border.color: Theme.scheme.outlineVariant
        }

        // Made when the menu first opens: the start shows the selector, not its menu.
        Loader {
            id: menuContent
            anchors.fill: parent
        }
        onAboutToShow: if (!menuContent.item) menuContent.setSource("SpaceSelectorMenu.qml", { vm: vm })
    }
    Connections {
        target: menuContent.item
        function onCloseRequested() { menuPopup.close() }
    }

    // Made on the first request, by address (the pragma above).
    Loader {
        id: muteDialog
        active: false
        source: "SpaceMuteDialog.qml"
        onLoaded: {
            const dialog = item as SpaceMuteDialog
            dialog.parent = Qt.binding(() => root.Window.window ? root.Window.window.contentItem : root)
            dialog.vm = vm
        }
    }
}

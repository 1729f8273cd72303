pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The space selector's menu: every space with its activity, the current space's actions and the
// entry that creates a space. Each choice closes the menu first.
ColumnLayout {
    id: menu

    property SpaceSelectorViewModel vm
    signal closeRequested()

    spacing: 0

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

    MenuHeading { text: "ПРОСТРАНСТВА" }

    ListView {
        id: spaceList
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 320)
        clip: true
        model: menu.vm.model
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
                menu.closeRequested()
                menu.vm.activate(spaceId)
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
        visible: menu.vm.offersSettings || menu.vm.offersTags || menu.vm.offersIntegrations || menu.vm.offersSoundboard || menu.vm.offersMute
        text: menu.vm.currentName.toUpperCase()
    }
    MenuEntry {
        objectName: "spaceMenuSettings"
        visible: menu.vm.offersSettings
        text: "Настройки"
        iconName: "settings"
        onClicked: { menu.closeRequested(); menu.vm.activate("__settings__") }
    }
    MenuEntry {
        objectName: "spaceMenuTags"
        visible: menu.vm.offersTags
        text: "Теги и права"
        iconName: "label"
        onClicked: { menu.closeRequested(); menu.vm.activate("__tags__") }
    }
    MenuEntry {
        objectName: "spaceMenuIntegrations"
        visible: menu.vm.offersIntegrations
        text: "Интеграции"
        iconName: "extension"
        onClicked: { menu.closeRequested(); menu.vm.activate("__integrations__") }
    }
    MenuEntry {
        objectName: "spaceMenuSoundboard"
        visible: menu.vm.offersSoundboard
        text: "Звуки звонка"
        iconName: "library_music"
        onClicked: { menu.closeRequested(); menu.vm.activate("__soundboard__") }
    }
    MenuEntry {
        objectName: "spaceMenuMute"
        visible: menu.vm.offersMute
        text: menu.vm.currentMuted ? "Включить уведомления" : "Отключить уведомления"
        iconName: menu.vm.currentMuted ? "notifications" : "notifications_off"
        onClicked: { menu.closeRequested(); menu.vm.activate(menu.vm.currentMuted ? "__unmute__" : "__mute__") }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Theme.components.divider
    }
    MenuEntry {
        objectName: "spaceMenuCreate"
        text: "Создать пространство"
        iconName: "add_circle"
        tint: Theme.accent
        onClicked: { menu.closeRequested(); menu.vm.activate("__create_space__") }
    }
}

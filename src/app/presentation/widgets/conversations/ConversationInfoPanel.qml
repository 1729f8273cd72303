pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "О канале": the conversation the info holder shows, its kind and creation date, the settings
// button for those who may edit conversations, and either "open to the whole space" or its members.
Rectangle {
    id: root

    property bool showHeader: true
    // The right-hand panel shows the main holder's conversation; the narrow page brings its own.
    property ConversationInfoProvider info: ConversationInfoProvider
    readonly property SpaceTagsProvider tags: SpaceTagsProvider
    // A member row was tapped: whoever placed the panel opens the profile where it has room.
    signal memberTapped(userId: string, username: string, displayName: string, avatarUrl: string)

    // The listed members' dots follow the presence holder once it knows them.
    function askPresences() {
        const presence = PresenceProvider
        if (!!presence && typeof presence.requestPresences === "function" && root.info !== null)
            presence.requestPresences(root.info.memberIds)
    }
    Connections {
        target: root.info
        function onMembersChanged() { root.askPresences() }
    }
    Component.onCompleted: askPresences()

    color: Theme.scheme.surface

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "infoHeader"
            visible: root.showHeader
            Layout.fillWidth: true
            Layout.margins: 12
            MaterialIcon { name: "info_outline"; size: 20; color: Theme.scheme.onSurfaceVariant }
            Text { Layout.fillWidth: true; text: "О канале"; font.pixelSize: 15; font.bold: true; color: Theme.scheme.onSurface }
            IconButton {
                objectName: "closeInfo"
                tip: "Закрыть"
                iconName: "close"
                onClicked: root.info.close()
            }
        }
        ProgressBar { Layout.fillWidth: true; visible: root.info.membersLoading; indeterminate: true }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.implicitHeight + 24
            clip: true
            ColumnLayout {
                id: body
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 8
                RowLayout {
                    MaterialIcon { name: root.info.isPublic ? "tag" : "lock"; size: 20; color: Theme.scheme.onSurface }
                    Text { Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText; text: root.info.name; font.pixelSize: 17; font.bold: true; color: Theme.scheme.onSurface }
                }
                Text { text: root.info.subtitle; font.pixelSize: 13; color: Theme.appColors.mutedText }
                Button {
                    objectName: "openSettings"
                    visible: root.tags.permissions.canEditConversation
                    text: "Настройки"
                    icon.name: "settings"
                    onClicked: Navigator.push("EditConversationScreen", { conversationId: root.info.conversationId })
                }
                Text {
                    visible: root.info.isPublic
                    text: "Доступен всем участникам пространства"
                    color: Theme.appColors.mutedText
                    font.pixelSize: 14
                }
                Text {
                    visible: !root.info.isPublic
                    text: "Участники" + (root.info.members.length > 0 ? " (" + root.info.members.length + ")" : "")
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.scheme.onSurface
                }
                Text { visible: !root.info.isPublic && root.info.membersError.length > 0; text: root.info.membersError; color: Theme.danger }
                Repeater {
                    model: !root.info.isPublic && root.info.membersError.length === 0 ? root.info.members : []
                    delegate: AbstractButton {
                        id: member
                        required property var modelData
                        objectName: "memberRow_" + member.modelData.userId
                        Layout.fillWidth: true
                        implicitHeight: 44
                        hoverEnabled: true
                        onClicked: root.memberTapped(member.modelData.userId, member.modelData.username,
                                                     member.modelData.displayName, member.modelData.avatarUrl)
                        background: Rectangle {
                            radius: 6
                            color: member.hovered ? Theme.hoverOverlay : "transparent"
                            FocusRing { shown: member.visualFocus; inset: true; radius: 6 }
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            UserAvatarWithStatus {
                                objectName: "memberAvatar"
                                size: 32
                                url: member.modelData.avatarUrl
                                name: member.modelData.displayName
                                seedId: member.modelData.userId
                                guest: member.modelData.isGuest
                                followsPresence: true
                            }
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Text { Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText; text: member.modelData.displayName; color: Theme.scheme.onSurface; font.pixelSize: 14 }
                                Text {
                                    visible: member.modelData.displayName !== member.modelData.username
                                    text: "@" + member.modelData.username
                                    textFormat: Text.PlainText
                                    color: Theme.appColors.mutedText
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

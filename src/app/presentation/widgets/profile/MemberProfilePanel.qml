import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One person of the current space: avatar, names, role, local time, join date, and the actions to
// write to or call them. `profile` is the holder's map (see MemberProfileProvider::profileMap).
Rectangle {
    id: panel
    property var profile: ({})
    property bool isLoading: false
    property bool canWrite: false
    property bool canCall: false
    // Whether the presence holder says the person is online: the green dot on the avatar.
    property bool online: false
    property string roleKey: profile.role || ""
    signal closeRequested()
    signal writeRequested()
    signal callRequested()

    color: Theme.scheme.surface

    function roleLabel(key) { return key === "owner" ? "Владелец" : key === "admin" ? "Администратор" : "Участник" }
    function roleColor(key) { return key === "owner" ? Theme.warning : key === "admin" ? Theme.accent : Theme.scheme.onSurfaceVariant }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: Theme.scheme.surface
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                MaterialIcon { name: "person"; color: Theme.accent }
                AppText { text: "Профиль"; textStyle: Theme.labelLarge; Layout.fillWidth: true }
                IconButton {
                    objectName: "closeProfile"
                    tip: "Закрыть"
                    iconName: "close"
                    iconColor: Theme.components.icon
                    onClicked: panel.closeRequested()
                }
            }
        }
        ProgressBar { visible: panel.isLoading; indeterminate: true; Layout.fillWidth: true; implicitHeight: 2 }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.implicitHeight + 32
            clip: true
            ColumnLayout {
                id: body
                width: parent.width - 32
                x: 16
                y: 16
                spacing: 8

                // The deleted account: only its own body.
                ColumnLayout {
                    visible: panel.profile.isDeleted === true
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle {
                        width: 96; height: 96; radius: 48
                        color: Theme.appColors.inactiveFill
                        Layout.alignment: Qt.AlignHCenter
                        MaterialIcon { anchors.centerIn: parent; name: "person_outline"; size: 48 }
                    }
                    AppText { text: "Удалённый аккаунт"; textStyle: Theme.displaySmall; Layout.alignment: Qt.AlignHCenter }
                    AppText { text: "Этот аккаунт был удалён"; color: Theme.appColors.mutedText; Layout.alignment: Qt.AlignHCenter }
                    Button { text: "Закрыть"; Layout.fillWidth: true; onClicked: panel.closeRequested() }
                }

                ColumnLayout {
                    visible: panel.profile.isDeleted !== true
                    Layout.fillWidth: true
                    spacing: 8
                    Item {
                        implicitWidth: 96; implicitHeight: 96
                        Layout.alignment: Qt.AlignHCenter
                        Rectangle {
                            anchors.fill: parent
                            radius: 48
                            color: Theme.deepAccent
                            visible: !memberAvatar.ready
                            Text {
                                anchors.centerIn: parent
                                text: (panel.profile.displayName || "?").charAt(0).toUpperCase()
                                color: Theme.onAccent; font.pixelSize: 32; font.bold: true
                            }
                        }
                        RoundPicture {
                            id: memberAvatar
                            objectName: "memberAvatarPicture"
                            anchors.fill: parent
                            size: 96
                            address: panel.profile.avatarUrl || ""
                        }
                        OnlineStatusIndicator {
                            objectName: "profileOnlineDot"
                            visible: panel.online
                            diameter: 16
                            ringColor: Theme.scheme.surface
                            x: parent.width - width + 1
                            y: parent.height - height + 1
                        }
                    }
                    AppText {
                        objectName: "memberDisplayName"
                        text: panel.profile.displayName || ""
                        textStyle: Theme.displaySmall
                        font.bold: true
                        Layout.alignment: Qt.AlignHCenter
                    }
                    AppText {
                        visible: panel.profile.showUsername === true
                        text: "@" + (panel.profile.username || "")
                        color: Theme.appColors.mutedText
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Rectangle {
                        visible: panel.roleKey.length > 0
                        radius: 6
                        color: Qt.alpha(panel.roleColor(panel.roleKey), 0.15)
                        implicitWidth: role.implicitWidth + 16
                        implicitHeight: role.implicitHeight + 6
                        Layout.alignment: Qt.AlignHCenter
                        Text { id: role; anchors.centerIn: parent; text: panel.roleLabel(panel.roleKey); color: panel.roleColor(panel.roleKey) }
                    }
                    InfoRow { visible: (panel.profile.fullName || "").length > 0; icon: "person"; label: "Имя"; value: panel.profile.fullName || "" }
                    InfoRow { visible: panel.profile.timezone !== undefined; icon: "schedule"; label: "Местное время"; value: panel.profile.localTime || "" }
                    InfoRow { visible: panel.profile.joinedText !== undefined && panel.profile.joinedText !== ""; icon: "calendar_today"; label: "Присоединился"; value: panel.profile.joinedText || "" }
                    RowLayout {
                        visible: panel.canWrite || panel.canCall
                        spacing: 12
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Button {
                            objectName: "writeButton"
                            visible: panel.canWrite
                            text: "Написать"
                            Layout.fillWidth: true
                            onClicked: panel.writeRequested()
                        }
                        Button {
                            objectName: "callButton"
                            visible: panel.canCall && panel.profile.isBot !== true
                            text: "Позвонить"
                            Layout.fillWidth: true
                            onClicked: panel.callRequested()
                        }
                    }
                }
            }
        }
    }

    component InfoRow: RowLayout {
        property string icon
        property string label
        property string value
        Layout.fillWidth: true
        MaterialIcon { name: parent.icon; size: 16; color: Theme.scheme.onSurfaceVariant }
        AppText { text: parent.label; textStyle: Theme.bodyMedium }
        Item { Layout.fillWidth: true }
        AppText { text: parent.value; textStyle: Theme.bodyMedium }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The signed-in user at the bottom of the conversation list, with the menu of the user's own
// screens, the update check, the support chat and the sign-out. Takes no space without a user.
Rectangle {
    id: strip
    objectName: "profileMenu"

    visible: menuModel.hasUser
    implicitHeight: visible ? 56 : 0
    color: Theme.scheme.surfaceContainerHighest

    ProfileMenuViewModel {
        id: menuModel
        onPageRequested: page => Navigator.push(page)
        onUpdateCheckRequested: {
            strip.awaitingUpdateCheck = true
            AppUpdateProvider.runManualCheck()
        }
        onSignOutConfirmationRequested: {
            signOutDialog.active = true;
            (signOutDialog.item as SignOutDialog).open()
        }
    }

    // Only the check this strip started answers here.
    property bool awaitingUpdateCheck: false
    Connections {
        target: AppUpdateProvider
        function onManualCheckFinished(openDialog, message) {
            if (!strip.awaitingUpdateCheck) return
            strip.awaitingUpdateCheck = false
            if (openDialog) {
                updateDialog.active = true;
                (updateDialog.item as UpdateDialog).open()
            }
            else SnackBar.show(message, 4000)
        }
    }

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.scheme.outline }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 10
        visible: strip.visible

        UserAvatar {
            objectName: "profileMenuAvatar"
            size: 32
            url: menuModel.avatarUrl
            largeUrl: menuModel.largeAvatarUrl
            mediumUrl: menuModel.mediumAvatarUrl
            smallUrl: menuModel.smallAvatarUrl
            name: menuModel.displayName
            seedId: menuModel.userId
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            AppText {
                objectName: "profileMenuName"
                text: menuModel.displayName
                textStyle: Theme.labelLarge
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 6
                Rectangle { objectName: "profileMenuOnlineDot"; implicitWidth: 8; implicitHeight: 8; radius: 4; color: Theme.online }
                AppText { objectName: "profileMenuStatus"; text: "В сети"; textStyle: Theme.bodySmall }
            }
        }
        ToolButton {
            id: settingsButton
            objectName: "profileMenuButton"
            ToolTip.text: "Настройки"
            // Not over the open menu it belongs to.
            ToolTip.visible: hovered && !(menuLoader.item as ProfileMenuPopup)?.visible
            contentItem: MaterialIcon { name: "settings" }
            background: Rectangle {
                radius: 8
                color: settingsButton.hovered ? Theme.hoverOverlay : "transparent"
                FocusRing { shown: settingsButton.visualFocus; inset: true; radius: 8 }
            }
            onClicked: {
                if (!menuLoader.item) menuLoader.setSource("ProfileMenuPopup.qml", { viewModel: menuModel })
                const menu = menuLoader.item as ProfileMenuPopup;
                // Laid out now, so that a menu made by this click opens at its full height.
                (menu.contentItem as ListView)?.forceLayout()
                menu.popup(settingsButton, 0, -menu.implicitHeight)
            }
        }
    }

    // Made on the first click, by address (the pragma above): its entries are more objects than
    // the rest of the strip, and the start does not show them.
    Loader { id: menuLoader }

    // Made when first asked for, by address like the update dialog below.
    Loader {
        id: signOutDialog
        active: false
        source: "SignOutDialog.qml"
    }
    Connections {
        target: signOutDialog.item
        function onAccepted() { if (strip.visible) menuModel.signOutAnswered(true) }
    }

    // By address, not as a component of this file: Qt 6.4's loaders cannot create components bound
    // to their file (the pragma above).
    Loader {
        id: updateDialog
        active: false
        source: "UpdateDialog.qml"
    }
}

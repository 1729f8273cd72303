import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The invite-link join flow over every page of the window: one page per state of the flow,
// drawn while the flow is neither idle, joined nor put aside. The rules are InviteFlowPageModel's.
Rectangle {
    id: host
    objectName: "inviteLinkFlow"
    color: Theme.scheme.surface
    visible: flowModel.visible

    readonly property int columnWidth: width >= 520 ? Math.min(460, width - 48) : width - 48

    InviteFlowPageModel { id: flowModel }

    // Clicks never reach the pages under the overlay.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: host.columnWidth
            x: (host.width - width) / 2
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 0

            AppLogo {
                size: 72
                visible: flowModel.icon === "logo"
                Layout.alignment: Qt.AlignHCenter
                Accessible.name: "Quorvalin"
                Accessible.role: Accessible.Graphic
            }
            MaterialIcon {
                name: flowModel.icon
                size: 36
                color: Theme.scheme.primary
                visible: flowModel.icon !== "logo"
                Layout.alignment: Qt.AlignHCenter
            }
            AppText {
                objectName: "inviteFlowTitle"
                text: flowModel.title
                textStyle: Theme.displaySmall
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: 16
            }
            AppText {
                objectName: "inviteFlowSubtitle"
                text: flowModel.subtitle
                textStyle: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: 8
            }

            Rectangle {
                visible: flowModel.showsCard
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: cardRow.implicitHeight + 32
                radius: 8
                color: Theme.scheme.surfaceContainer
                border.color: Theme.scheme.outline
                RowLayout {
                    id: cardRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 16
                    SpaceAvatar {
                        size: 56
                        name: flowModel.spaceName
                        avatarUrl: flowModel.spaceAvatarUrl
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        AppText {
                            text: flowModel.spaceName
                            textStyle: Theme.bodyLarge
                            font.bold: true
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                        AppText {
                            text: flowModel.spaceDescription
                            visible: text.length > 0
                            textStyle: Theme.bodyMedium
                            color: Theme.scheme.onSurfaceVariant
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                        AppText {
                            text: flowModel.membersText
                            textStyle: Theme.bodySmall
                            color: Theme.scheme.onSurfaceVariant
                            Layout.topMargin: 4
                        }
                    }
                }
            }

            BusySpinner {
                visible: flowModel.busy
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
            }

            Rectangle {
                objectName: "inviteFlowErrorBox"
                visible: flowModel.showsErrorBox
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: errorRow.implicitHeight + 24
                radius: 8
                color: "transparent"
                border.color: Theme.scheme.outline
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 12
                    TextEdit {
                        text: flowModel.errorText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.scheme.onSurfaceVariant
                        font.pixelSize: Theme.bodySmall.pixelSize
                        Layout.fillWidth: true
                    }
                    IconButton {
                        iconName: "content_copy"
                        tip: "Скопировать ошибку"
                        Accessible.name: "Скопировать ошибку"
                        onClicked: flowModel.copyError()
                    }
                }
            }

            AppText {
                visible: !flowModel.showsErrorBox && flowModel.errorText.length > 0
                text: flowModel.errorText
                textStyle: Theme.bodySmall
                color: Theme.scheme.error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: 24
            }

            ColumnLayout {
                visible: !flowModel.busy
                spacing: 8
                Layout.fillWidth: true
                Layout.topMargin: 24
                AuthButton {
                    objectName: "inviteFlowPrimary"
                    visible: flowModel.primaryLabel.length > 0
                    text: flowModel.primaryLabel
                    Layout.fillWidth: true
                    onClicked: flowModel.run(flowModel.primaryAction)
                }
                AuthButton {
                    objectName: "inviteFlowSecondary"
                    visible: flowModel.secondaryLabel.length > 0
                    isPrimary: false
                    text: flowModel.secondaryLabel
                    Layout.fillWidth: true
                    onClicked: flowModel.run(flowModel.secondaryAction)
                }
                AuthTextButton {
                    objectName: "inviteFlowTertiary"
                    visible: flowModel.tertiaryLabel.length > 0
                    text: flowModel.tertiaryLabel
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: flowModel.run("dismiss")
                }
            }
        }
    }
}

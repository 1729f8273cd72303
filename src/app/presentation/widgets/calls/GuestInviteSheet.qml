pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// Invite links for guests of the current room: the form of the next link (or the link just
// made, with its copies), and the room's links with copy and revoke.
Popup {
    id: sheet
    objectName: "guestInviteSheet"
    property alias roomId: invite.roomId
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    height: Math.min(implicitHeight, parent ? parent.height * 0.85 : implicitHeight)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    // Raised over the page in both themes: the dialog fill with an edge, the page dimmed behind it.
    background: Rectangle { radius: 12; color: Theme.components.dialogBackground; border.color: Theme.components.cardBorder }
    Overlay.modal: Rectangle { color: Theme.scheme.scrim }
    onOpened: invite.open()

    GuestInviteSheetModel { id: invite; onLabelCleared: labelField.text = "" }

    // A choice of the form, its colours from the theme so it reads on either fill.
    component Chip: Button {
        id: chip
        checkable: true
        font.pixelSize: 12
        leftPadding: 12
        rightPadding: 12
        contentItem: Text {
            text: chip.text
            font: chip.font
            color: chip.checked ? Theme.scheme.primary : Theme.scheme.onSurface
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitHeight: 30
            radius: 15
            color: chip.checked ? Qt.alpha(Theme.scheme.primary, 0.16) : chip.hovered ? Theme.hoverOverlay : "transparent"
            border.color: chip.checked ? Theme.scheme.primary : Theme.components.cardBorder
        }
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        ColumnLayout {
            id: body
            width: parent.width
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                MaterialIcon { name: "person_add"; color: Theme.scheme.onSurface }
                Text {
                    Layout.fillWidth: true
                    text: "Пригласить гостя"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.scheme.onSurface
                }
                IconButton { objectName: "guestInviteClose"; iconName: "close"; tip: "Закрыть"; onClicked: sheet.close() }
            }
            BusySpinner { visible: invite.isLoading; running: visible; Layout.alignment: Qt.AlignHCenter }
            ErrorMessageBanner {
                objectName: "guestInviteError"
                Layout.fillWidth: true
                visible: invite.error !== ""
                message: invite.error
            }

            // The form.
            ColumnLayout {
                objectName: "guestInviteForm"
                visible: !invite.isLoading && !invite.hasCreatedLink
                Layout.fillWidth: true
                spacing: 8
                AuthTextField {
                    id: labelField
                    objectName: "guestInviteLabel"
                    Layout.fillWidth: true
                    label: "Название (необязательно)"
                    hint: "Например: Собеседование Backend"
                    Component.onCompleted: field.maximumLength = 50
                    onTextChanged: invite.label = text
                    onSubmitted: invite.create()
                }
                AbstractButton {
                    objectName: "guestInviteAdvanced"
                    Layout.fillWidth: true
                    implicitHeight: 32
                    onClicked: invite.advancedOpen = !invite.advancedOpen
                    contentItem: RowLayout {
                        Text { text: "Дополнительно"; font.pixelSize: 13; color: Theme.scheme.onSurface }
                        MaterialIcon { name: invite.advancedOpen ? "expand_less" : "expand_more" }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "guestInviteSummary"
                            text: invite.summary
                            font.pixelSize: 12
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                }
                ColumnLayout {
                    visible: invite.advancedOpen
                    Layout.fillWidth: true
                    spacing: 6
                    Text { text: "Срок действия"; font.pixelSize: 12; color: Theme.scheme.onSurfaceVariant }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: [{ label: "24 часа", minutes: 1440 }, { label: "7 дней", minutes: 10080 },
                                    { label: "30 дней", minutes: 43200 }]
                            Chip {
                                required property var modelData
                                objectName: "guestInviteTtl_" + modelData.minutes
                                // One of several: the choice alone says which is checked, so a tap
                                // neither unchecks it nor leaves an earlier one checked.
                                checkable: false
                                text: modelData.label
                                checked: invite.ttlMinutes === modelData.minutes
                                onClicked: invite.ttlMinutes = modelData.minutes
                            }
                        }
                    }
                    Text { text: "Лимит использований"; font.pixelSize: 12; color: Theme.scheme.onSurfaceVariant }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: [{ label: "1 раз", uses: 1 }, { label: "Без лимита", uses: 100 }]
                            Chip {
                                required property var modelData
                                objectName: "guestInviteUses_" + modelData.uses
                                checkable: false
                                text: modelData.label
                                checked: invite.maxUses === modelData.uses
                                onClicked: invite.maxUses = modelData.uses
                            }
                        }
                    }
                    Text { text: "Разрешения гостя"; font.pixelSize: 12; color: Theme.scheme.onSurfaceVariant }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Chip { objectName: "guestInviteRight_audio"; text: "Аудио"; checked: invite.canAudio; onToggled: invite.canAudio = checked }
                        Chip { objectName: "guestInviteRight_video"; text: "Видео"; checked: invite.canVideo; onToggled: invite.canVideo = checked }
                        Chip { objectName: "guestInviteRight_screen"; text: "Экран"; checked: invite.canScreenShare; onToggled: invite.canScreenShare = checked }
                        Chip { objectName: "guestInviteRight_chat"; text: "Чат"; checked: invite.canChat; onToggled: invite.canChat = checked }
                    }
                }
                Button {
                    objectName: "guestInviteCreate"
                    Layout.fillWidth: true
                    enabled: !invite.isGenerating
                    text: invite.isGenerating ? "" : invite.createButtonText
                    onClicked: invite.create()
                    BusySpinner { anchors.centerIn: parent; visible: invite.isGenerating; running: visible; width: 16; height: 16 }
                }
            }

            // The link just made.
            ColumnLayout {
                objectName: "guestInviteCreated"
                visible: !invite.isLoading && invite.hasCreatedLink
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    MaterialIcon { name: "check_circle"; color: Theme.success }
                    Text { text: "Ссылка создана!"; font.pixelSize: 14; font.bold: true; color: Theme.scheme.onSurface }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: createdBox.implicitHeight + 16
                    radius: 8
                    color: Theme.appColors.secondaryBackground
                    RowLayout {
                        id: createdBox
                        anchors.fill: parent
                        anchors.margins: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            Text {
                                visible: invite.createdLabel !== ""
                                Layout.fillWidth: true
                                text: invite.createdLabel
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.bold: true
                                color: Theme.scheme.onSurface
                            }
                            Text {
                                objectName: "guestInviteCreatedUrl"
                                Layout.fillWidth: true
                                text: invite.createdJoinUrl
                                textFormat: Text.PlainText
                                font.family: "monospace"
                                font.pixelSize: 12
                                wrapMode: Text.WrapAnywhere
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                        Button {
                            objectName: "guestInviteCopy"
                            text: "Скопировать"
                            onClicked: invite.copyInvitation()
                        }
                        IconButton {
                            objectName: "guestInviteCopyRaw"
                            iconName: "link"
                            tip: "Только ссылку"
                            onClicked: invite.copyLink()
                        }
                    }
                }
                Button {
                    id: another
                    objectName: "guestInviteAnother"
                    flat: true
                    text: "Создать ещё"
                    onClicked: invite.createAnother()
                    contentItem: Text {
                        text: another.text
                        font: another.font
                        color: Theme.components.textButtonForeground
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: 6; color: another.hovered || another.down ? Theme.hoverOverlay : "transparent" }
                }
            }

            // The room's links.
            Rectangle {
                visible: !invite.isLoading && invite.linkCount > 0
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.menuDivider
            }
            AbstractButton {
                objectName: "guestInviteListHeader"
                visible: !invite.isLoading && invite.linkCount > 0
                Layout.fillWidth: true
                implicitHeight: 28
                onClicked: invite.listOpen = !invite.listOpen
                contentItem: RowLayout {
                    Text { text: invite.linksHeader; font.pixelSize: 13; color: Theme.scheme.onSurface }
                    Item { Layout.fillWidth: true }
                    MaterialIcon { name: invite.listOpen ? "expand_less" : "expand_more" }
                }
            }
            ListView {
                objectName: "guestInviteLinks"
                visible: !invite.isLoading && invite.linkCount > 0 && invite.listOpen
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                interactive: false
                model: invite.links
                delegate: RowLayout {
                    id: row
                    required property string inviteToken
                    required property string text
                    required property string statusKind
                    required property bool active
                    required property bool revoking
                    width: ListView.view.width
                    height: 36
                    opacity: active ? 1 : 0.5
                    spacing: 8
                    Rectangle {
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: row.statusKind === "active" ? Theme.success
                             : row.statusKind === "revoked" ? Theme.danger : Theme.components.inputHint
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.scheme.onSurface
                    }
                    IconButton {
                        objectName: "guestLinkCopy"
                        visible: row.active
                        iconName: "content_copy"
                        tip: "Скопировать"
                        onClicked: invite.copyInvitation(row.inviteToken)
                    }
                    IconButton {
                        id: menuButton
                        objectName: "guestLinkMenu"
                        visible: row.active
                        iconName: row.revoking ? "" : "more_vert"
                        onClicked: linkMenu.open()
                        BusySpinner { anchors.centerIn: parent; visible: row.revoking; running: visible; width: 16; height: 16 }
                        AppMenu {
                            id: linkMenu
                            AppMenuItem {
                                objectName: "guestLinkCopyRaw"
                                text: "Только ссылку"
                                onTriggered: invite.copyLink(row.inviteToken)
                            }
                            AppMenuItem {
                                objectName: "guestLinkRevoke"
                                visible: !row.revoking
                                height: visible ? implicitHeight : 0
                                text: "Отозвать"
                                onTriggered: invite.revoke(row.inviteToken)
                            }
                        }
                    }
                }
            }
        }
    }
}

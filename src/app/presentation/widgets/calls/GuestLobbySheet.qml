pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The guests waiting to enter the room, each with admit and reject, and "Допустить всех".
Popup {
    id: sheet
    objectName: "guestLobbySheet"
    property alias roomId: lobby.roomId
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    // Raised over the page in both themes: the dialog fill with an edge, the page dimmed behind it.
    background: Rectangle { radius: 12; color: Theme.components.dialogBackground; border.color: Theme.components.cardBorder }
    Overlay.modal: Rectangle { color: Theme.scheme.scrim }
    onOpened: lobby.open()

    GuestLobbySheetModel { id: lobby }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            MaterialIcon { name: "meeting_room"; color: Theme.scheme.onSurface }
            Text {
                objectName: "guestLobbyTitle"
                Layout.fillWidth: true
                text: lobby.title
                font.pixelSize: 16
                font.bold: true
                color: Theme.scheme.onSurface
            }
            IconButton { objectName: "guestLobbyClose"; iconName: "close"; tip: "Закрыть"; onClicked: sheet.close() }
        }
        BusySpinner { visible: lobby.isLoading; running: visible; Layout.alignment: Qt.AlignHCenter }
        ErrorMessageBanner {
            objectName: "guestLobbyError"
            Layout.fillWidth: true
            visible: lobby.error !== ""
            message: lobby.error
        }
        Text {
            objectName: "guestLobbyEmpty"
            visible: lobby.showEmpty
            Layout.alignment: Qt.AlignHCenter
            text: "Нет ожидающих гостей"
            font.pixelSize: 14
            color: Theme.scheme.onSurfaceVariant
        }
        ListView {
            objectName: "guestLobbyList"
            visible: !lobby.isLoading
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            spacing: 8
            model: lobby.guests
            delegate: Rectangle {
                id: card
                required property string guestId
                required property string name
                required property string initials
                required property string subtitle
                required property bool admitting
                required property bool rejecting
                objectName: "guestCard_" + guestId
                width: ListView.view.width
                height: 56
                radius: 8
                color: Theme.appColors.secondaryBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    Rectangle {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        radius: 18
                        color: Theme.accent
                        Text {
                            anchors.centerIn: parent
                            text: card.initials
                            textFormat: Text.PlainText
                            color: Theme.onAccent
                            font.bold: true
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: card.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: Theme.scheme.onSurface
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }
                    IconButton {
                        objectName: "guestReject"
                        iconName: "close"
                        iconColor: Theme.danger
                        tip: "Отклонить"
                        enabled: !card.rejecting
                        onClicked: lobby.reject(card.guestId)
                    }
                    Button {
                        objectName: "guestAdmit"
                        text: "Допустить"
                        enabled: !card.admitting
                        palette.button: Theme.success
                        palette.buttonText: Theme.onSuccess
                        onClicked: lobby.admit(card.guestId)
                    }
                }
            }
        }
        Button {
            objectName: "guestAdmitAll"
            visible: lobby.showAdmitAll
            enabled: !lobby.isAnyAdmitting
            Layout.fillWidth: true
            text: lobby.isAnyAdmitting ? "" : "Допустить всех"
            onClicked: lobby.admitAll()
            BusySpinner { anchors.centerIn: parent; visible: lobby.isAnyAdmitting; running: visible; width: 16; height: 16 }
        }
    }
}

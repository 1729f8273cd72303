pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Безопасность": the devices signed in to the account; other devices' sessions can be ended.
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    SecurityScreenModel {
        id: sessions
        onRevokeFinished: (kind, ok) => {
            if (!ok || !Navigator.isShown(page.pageId)) return
            SnackBar.show(kind === "all" ? "Все другие сессии завершены" : "Сессия завершена", 4000)
        }
    }
    Component.onCompleted: AfterFrame.run(page, sessions.reload)

    header: AppBar { title: "Безопасность" }

    BusySpinner {
        anchors.centerIn: parent
        visible: sessions.loading
        running: visible
    }

    ColumnLayout {
        objectName: "sessionsError"
        anchors.centerIn: parent
        visible: !sessions.loading && sessions.errorText.length > 0
        spacing: 12
        MaterialIcon { name: "error_outline"; size: 48; color: Theme.danger; Layout.alignment: Qt.AlignHCenter }
        AppText {
            text: sessions.errorText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.preferredWidth: 360
        }
        AuthButton { text: "Повторить"; Layout.alignment: Qt.AlignHCenter; onClicked: sessions.reload() }
    }

    Flickable {
        id: list
        anchors.fill: parent
        anchors.margins: 16
        visible: !sessions.loading && sessions.errorText.length === 0
        contentHeight: column.implicitHeight
        clip: true
        // Pulling down past the top reloads.
        onDragEnded: if (contentY < -60) sessions.reload()

        ColumnLayout {
            id: column
            width: Math.min(list.width, 640)
            x: (list.width - width) / 2
            spacing: 8

            AppText { text: "Сессии"; textStyle: Theme.displaySmall }
            AppText {
                text: "Устройства, на которых выполнен вход в ваш аккаунт"
                textStyle: Theme.bodyMedium
                color: Theme.appColors.mutedText
                Layout.bottomMargin: 8
            }
            SessionTile {
                visible: sessions.hasCurrent
                current: true
                session: sessions.current
                Layout.fillWidth: true
            }
            Button {
                id: revokeAllButton
                objectName: "revokeAllButton"
                visible: sessions.hasCurrent && sessions.otherCount > 0
                enabled: !sessions.revoking
                Layout.fillWidth: true
                Layout.topMargin: 8
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    BusySpinner { visible: sessions.revoking; running: visible; implicitWidth: 18; implicitHeight: 18 }
                    MaterialIcon { visible: !sessions.revoking; name: "logout"; color: Theme.danger }
                    Text { text: "Выйти из всех сессий, кроме текущей"; color: Theme.danger; font.pixelSize: 14 }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle {
                    radius: 8
                    color: "transparent"
                    border.color: Theme.danger
                    implicitHeight: 44
                    FocusRing { shown: revokeAllButton.visualFocus; radius: 11 }
                }
                onClicked: if (!sessions.revoking) confirmAll.open()
            }
            AppText {
                visible: sessions.otherCount > 0
                text: "Другие устройства"
                textStyle: Theme.labelLarge
                Layout.topMargin: 16
            }
            Repeater {
                model: sessions.others
                delegate: SessionTile {
                    required property var model
                    session: model
                    current: false
                    Layout.fillWidth: true
                    onTapped: {
                        // A copy: the row's model object goes away when the list reloads after the
                        // end request, while the closing sheet still shows these.
                        actions.session = { sessionId: model.sessionId, deviceName: model.deviceName,
                                            deviceIcon: model.deviceIcon }
                        actions.open()
                    }
                }
            }
            AppText {
                visible: sessions.hasCurrent && sessions.otherCount === 0
                text: "Нет других активных сессий"
                color: Theme.appColors.mutedText
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
            }
        }
    }

    Dialog {
        id: confirmAll
        padding: 20
        modal: true
        anchors.centerIn: parent
        width: 380
        title: "Завершить все сессии?"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        // The app's own title, as the other dialogs have: the stock one keeps a square bar of the
        // window colour over the rounded card.
        header: AppText { text: confirmAll.title; textStyle: Theme.displaySmall; padding: 20; bottomPadding: 0 }
        contentItem: AppText {
            text: "Все устройства, кроме текущего, будут отключены. Для повторного входа потребуется авторизация."
            wrapMode: Text.Wrap
        }
        footer: AppDialogButtonBox {
            background: null
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button {
                text: "Завершить все"
                palette.buttonText: Theme.danger
                DialogButtonBox.buttonRole: Dialog.AcceptRole
            }
        }
        onAccepted: if (Navigator.isShown(page.pageId)) sessions.revokeAll()
    }

    Drawer {
        id: actions
        property var session: ({})
        edge: Qt.BottomEdge
        width: page.width
        height: sheet.implicitHeight + 24
        background: Rectangle { color: Theme.scheme.surface; radius: 16 }
        ColumnLayout {
            id: sheet
            anchors.fill: parent
            anchors.margins: 16
            RowLayout {
                MaterialIcon { name: actions.session.deviceIcon || "devices"; size: 24 }
                AppText { text: actions.session.deviceName || ""; textStyle: Theme.bodyLarge }
            }
            Rectangle { height: 1; color: Theme.scheme.outlineVariant; Layout.fillWidth: true }
            ItemDelegate {
                objectName: "revokeSessionAction"
                Layout.fillWidth: true
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon { name: "logout"; color: Theme.danger }
                    Text { text: "Завершить сессию"; color: Theme.danger; font.pixelSize: 15; Layout.fillWidth: true }
                }
                onClicked: {
                    const id = actions.session.sessionId
                    actions.close()
                    sessions.revoke(id)
                }
            }
        }
    }
}

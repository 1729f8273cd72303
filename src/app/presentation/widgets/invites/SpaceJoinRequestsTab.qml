pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The "Заявки" tab of a space's members page: pending join requests with approve, reject and a
// bulk approval of the ticked ones. The rules are JoinRequestsTabModel's.
Item {
    id: tab
    objectName: "joinRequestsTab"

    property string spaceId: ""

    JoinRequestsTabModel {
        id: requestsModel
        spaceId: tab.spaceId
        onNotice: text => SnackBar.show(text, 4000)
    }

    Dialog {
        id: bulkQuestion
        objectName: "bulkApproveQuestion"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        title: "Одобрить выбранные заявки?"
        property int count: 0
        ColumnLayout {
            anchors.fill: parent
            AppText { text: "Будет одобрено заявок: " + bulkQuestion.count + "." }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "bulkApproveConfirm"; text: "Одобрить"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: requestsModel.approveSelected()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        GridLayout {
            columns: tab.width >= 560 ? 2 : 1
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText { text: "Заявки на вступление"; textStyle: Theme.bodyLarge; font.bold: true }
                AppText {
                    text: "Проверяйте людей, которые вступают по ссылкам с подтверждением."
                    textStyle: Theme.bodySmall
                    color: Theme.scheme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            AuthButton {
                objectName: "approveSelectedButton"
                text: "Одобрить выбранные"
                iconName: "done_all"
                hasAction: requestsModel.visibleTickCount > 0
                Layout.alignment: Qt.AlignRight
                onClicked: {
                    bulkQuestion.count = requestsModel.bulkSelection().length
                    bulkQuestion.open()
                }
            }
        }

        AppText {
            visible: requestsModel.actionError.length > 0
            text: requestsModel.actionError
            color: Theme.danger
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusySpinner { anchors.centerIn: parent; running: visible; visible: requestsModel.showsSpinner }

            ColumnLayout {
                anchors.centerIn: parent
                visible: !requestsModel.showsSpinner && requestsModel.loadError.length > 0
                MaterialIcon { name: "error_outline"; size: 32; color: Theme.danger; Layout.alignment: Qt.AlignHCenter }
                AppText { text: requestsModel.loadError; Layout.alignment: Qt.AlignHCenter }
                AuthButton { text: "Повторить"; isPrimary: false; onClicked: requestsModel.retry() }
            }

            ColumnLayout {
                objectName: "noRequests"
                anchors.centerIn: parent
                visible: !requestsModel.showsSpinner && requestsModel.loadError.length === 0 && requestsModel.isEmpty
                MaterialIcon { name: "inbox"; size: 40; color: Theme.scheme.onSurfaceVariant; Layout.alignment: Qt.AlignHCenter }
                AppText { text: "Новых заявок нет"; font.bold: true; Layout.alignment: Qt.AlignHCenter }
                AppText {
                    text: "Когда ссылка требует подтверждения, заявки появятся здесь."
                    color: Theme.scheme.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            ListView {
                id: list
                objectName: "requestsList"
                anchors.fill: parent
                visible: !requestsModel.isEmpty
                clip: true
                spacing: 8
                model: requestsModel.rows
                delegate: Rectangle {
                    id: tile
                    required property string requestId
                    required property string name
                    required property string userIdText
                    required property string avatarSeed
                    required property bool ticked
                    required property bool busy
                    required property var tags
                    width: list.width
                    implicitHeight: tileLayout.implicitHeight + 24
                    radius: 8
                    color: "transparent"
                    border.color: Theme.scheme.outline

                    GridLayout {
                        id: tileLayout
                        anchors.fill: parent
                        anchors.margins: 12
                        columns: tile.width >= 620 ? 5 : 3
                        AppCheckBox {
                            objectName: "tick_" + tile.requestId
                            checked: tile.ticked
                            enabled: !tile.busy
                            onToggled: requestsModel.setTicked(tile.requestId, checked)
                        }
                        UserAvatar { size: 40; name: tile.name; seedId: tile.avatarSeed }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppText { text: tile.name; elide: Text.ElideRight; Layout.fillWidth: true }
                            AppText {
                                visible: tile.userIdText.length > 0
                                text: tile.userIdText
                                textStyle: Theme.bodySmall
                                color: Theme.scheme.onSurfaceVariant
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 4
                                visible: tile.tags.length > 0
                                Repeater {
                                    model: tile.tags
                                    InviteTagChip {
                                        required property var modelData
                                        chip: modelData
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.columnSpan: tile.width >= 620 ? 2 : 3
                            Layout.alignment: Qt.AlignRight
                            spacing: 8
                            AuthTextButton {
                                objectName: "reject_" + tile.requestId
                                text: "Отклонить"
                                enabled: !tile.busy
                                onClicked: requestsModel.reject(tile.requestId)
                            }
                            AuthButton {
                                objectName: "approve_" + tile.requestId
                                text: "Одобрить"
                                isLoading: tile.busy
                                implicitWidth: 120
                                onClicked: requestsModel.approve(tile.requestId)
                            }
                        }
                    }
                }
            }
        }

        AuthTextButton {
            visible: requestsModel.hasMore
            enabled: requestsModel.canLoadMore
            text: "Загрузить ещё"
            Layout.alignment: Qt.AlignHCenter
            onClicked: requestsModel.loadMore()
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The latest deliveries of one outgoing webhook, filtered to all, successful or failed ones; a
// tap shows a delivery's details.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string webhookId

    background: Rectangle { color: Theme.components.pageBackground }

    OutgoingDeliveryLogsModel {
        id: logs
        webhookId: page.webhookId
        spaceId: page.spaceId
    }
    Component.onCompleted: logs.load()

    header: ColumnLayout {
        spacing: 0
        AppBar {
            Layout.fillWidth: true
            title: "Журнал доставок"
            IconButton {
                objectName: "refreshLogs"
                iconName: "refresh"
                iconColor: Theme.components.appBarForeground
                tip: "Обновить"
                enabled: !logs.loading
                onClicked: logs.load()
            }
        }
        RowLayout {
            Layout.margins: 12
            spacing: 0
            Repeater {
                model: ["Все", "Успешные", "Ошибки"]
                delegate: AbstractButton {
                    id: segment
                    required property string modelData
                    required property int index
                    objectName: "filterSegment_" + segment.index
                    readonly property bool chosen: logs.filterIndex === segment.index
                    implicitHeight: 36
                    implicitWidth: segmentText.implicitWidth + 32
                    onClicked: logs.filterIndex = segment.index
                    background: Rectangle {
                        color: segment.chosen ? Qt.alpha(Theme.accent, 0.2) : "transparent"
                        border.color: Theme.components.cardBorder
                    }
                    AppText { id: segmentText; anchors.centerIn: parent; textStyle: Theme.labelLarge; text: segment.modelData }
                }
            }
        }
    }

    DeliveryLogList {
        objectName: "outgoingLogList"
        anchors.fill: parent
        rowsModel: logs.rows
        loading: logs.loading
        hasList: false
        error: logs.error
        emptyText: "Нет записей для выбранного фильтра"
        onRetryRequested: logs.load()
        onRowTapped: detail => { detailSheet.detail = detail; detailSheet.open() }
    }

    Dialog {
        id: detailSheet
        property var detail: ({})
        anchors.centerIn: parent
        modal: true
        title: "Детали доставки"
        width: Math.min(520, page.width - 32)
        GridLayout {
            anchors.fill: parent
            columns: 2
            columnSpacing: 12
            AppText { text: "Событие" }
            AppText { font.family: Theme.monoFamily; text: detailSheet.detail.event || "" }
            AppText { text: "Статус" }
            AppText { text: detailSheet.detail.status || "" }
            AppText { text: "Попытка" }
            AppText { text: detailSheet.detail.attempt !== undefined ? String(detailSheet.detail.attempt) : "" }
            AppText { visible: !!detailSheet.detail.http; text: "HTTP" }
            AppText { visible: !!detailSheet.detail.http; text: detailSheet.detail.http || "" }
            AppText { visible: !!detailSheet.detail.duration; text: "Длительность" }
            AppText { visible: !!detailSheet.detail.duration; text: detailSheet.detail.duration || "" }
            AppText { text: "Создано" }
            AppText { text: detailSheet.detail.created || "" }
            AppText { visible: !!detailSheet.detail.nextAttempt; text: "Следующая попытка" }
            AppText { visible: !!detailSheet.detail.nextAttempt; text: detailSheet.detail.nextAttempt || "" }
            AppText { visible: !!detailSheet.detail.error; Layout.columnSpan: 2; textStyle: Theme.labelLarge; text: "Ошибка" }
            TextEdit {
                visible: !!detailSheet.detail.error
                Layout.columnSpan: 2
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.danger
                text: detailSheet.detail.error || ""
            }
            AppText { visible: !!detailSheet.detail.body; Layout.columnSpan: 2; textStyle: Theme.labelLarge; text: "Ответ сервера" }
            TextEdit {
                visible: !!detailSheet.detail.body
                Layout.columnSpan: 2
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: Theme.monoFamily
                color: Theme.scheme.onSurface
                text: detailSheet.detail.body || ""
            }
        }
        footer: AppDialogButtonBox {
            Button { text: "Закрыть"; DialogButtonBox.buttonRole: Dialog.RejectRole }
        }
    }
}

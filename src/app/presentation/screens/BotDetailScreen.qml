pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One bot: its status, delivery settings and details, always the holder's freshest copy, with edit,
// invite to a channel, new token and delete. The rules live in BotDetailModel.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string botId

    background: Rectangle { color: Theme.components.pageBackground }

    BotDetailModel {
        id: detail
        spaceId: page.spaceId
        botId: page.botId
        onNotice: (text, failure) => SnackBar.show(text, failure ? 5000 : 3000, "", undefined, failure)
        onTokenIssued: (botName, token) => {
            if (Navigator.isShown(page.pageId))
                Navigator.push("BotTokenRevealScreen", { botName: botName, token: token, regeneration: true })
        }
        onDeleted: if (Navigator.isShown(page.pageId)) Navigator.pop()
    }

    function edit() { Navigator.push("BotFormScreen", { spaceId: page.spaceId, botId: page.botId }) }
    // The list goes straight into the dialog's property: Qt 6.4's compiled QML crashed reading the
    // length of a C++ list held in a local.
    function invite() {
        inviteDialog.candidates = detail.inviteCandidates()
        if (inviteDialog.candidates.length === 0) {
            SnackBar.show("В этом пространстве пока нет каналов", 3000)
            return
        }
        inviteDialog.open()
    }

    header: AppBar {
        title: detail.title
        IconButton {
            objectName: "botMenuButton"
            iconName: "more_vert"
            iconColor: Theme.components.appBarForeground
            onClicked: menu.open()
            AppMenu {
                id: menu
                AppMenuItem { text: "Редактировать"; onTriggered: page.edit() }
                AppMenuItem { text: "Пригласить в канал"; enabled: !detail.inviting; onTriggered: page.invite() }
                AppMenuItem { text: "Новый токен"; enabled: !detail.regenerating; onTriggered: tokenDialog.open() }
                AppMenuItem { text: "Удалить"; enabled: !detail.deleting; onTriggered: deleteDialog.open() }
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(680, parent.width - 32)
            x: (parent.width - width) / 2
            y: 24
            spacing: 12

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 80
                implicitHeight: 80
                Rectangle {
                    anchors.fill: parent
                    radius: 40
                    visible: !avatar.ready
                    color: Theme.scheme.primaryContainer
                    MaterialIcon { anchors.centerIn: parent; name: "smart_toy"; size: 40 }
                }
                RoundPicture { id: avatar; anchors.fill: parent; address: detail.avatarUrl }
            }
            AppText { Layout.alignment: Qt.AlignHCenter; textStyle: Theme.displayMedium; text: detail.title }
            AppText { Layout.alignment: Qt.AlignHCenter; textStyle: Theme.bodyMedium; text: detail.handle }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 16
                rowSpacing: 8
                AppText { textStyle: Theme.bodyMedium; text: "Статус" }
                AppText {
                    objectName: "botStatus"
                    color: detail.isActive ? Theme.success : Theme.danger
                    text: detail.isActive ? "Активен" : "Неактивен"
                }
                AppText { textStyle: Theme.bodyMedium; text: "Сообщений отправлено" }
                AppText { text: detail.messageCount }
                AppText { textStyle: Theme.bodyMedium; text: "Режим доставки" }
                AppText { objectName: "botDeliveryMode"; text: detail.deliveryLabel }
                AppText { visible: detail.showsEvents; textStyle: Theme.bodyMedium; text: "События" }
                AppText {
                    visible: detail.showsEvents
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: detail.eventsText
                }
                AppText { visible: detail.showsEvents; textStyle: Theme.bodyMedium; text: "Каналы" }
                AppText { objectName: "botChannels"; visible: detail.showsEvents; Layout.fillWidth: true; wrapMode: Text.Wrap; text: detail.channelsText }
                AppText { visible: detail.showsWebhook; textStyle: Theme.bodyMedium; text: detail.webhookTitle }
                RowLayout {
                    visible: detail.showsWebhook
                    AppText { Layout.fillWidth: true; elide: Text.ElideMiddle; text: detail.webhookSubtitle }
                    IconButton {
                        visible: detail.canCopyWebhook
                        iconName: "content_copy"
                        tip: "Скопировать URL"
                        onClicked: detail.copyWebhookUrl()
                    }
                }
                AppText { visible: detail.description.length > 0; textStyle: Theme.bodyMedium; text: "Описание" }
                AppText { visible: detail.description.length > 0; Layout.fillWidth: true; wrapMode: Text.Wrap; text: detail.description }
                AppText { textStyle: Theme.bodyMedium; text: "Создан" }
                AppText { text: detail.createdText }
            }

            AuthButton { Layout.fillWidth: true; isPrimary: false; iconName: "edit"; text: "Редактировать"; onClicked: page.edit() }
            AuthButton {
                objectName: "inviteBot"
                Layout.fillWidth: true
                iconName: "add_comment"
                text: "Пригласить в канал"
                isLoading: detail.inviting
                enabled: !detail.inviting
                onClicked: page.invite()
            }
            AuthButton {
                objectName: "regenerateToken"
                Layout.fillWidth: true
                isPrimary: false
                iconName: "key"
                text: "Сгенерировать новый токен"
                isLoading: detail.regenerating
                enabled: !detail.regenerating
                onClicked: tokenDialog.open()
            }
            AuthButton {
                objectName: "deleteBot"
                Layout.fillWidth: true
                isPrimary: false
                iconName: "delete"
                text: "Удалить бота"
                isLoading: detail.deleting
                enabled: !detail.deleting
                onClicked: deleteDialog.open()
            }
        }
    }

    Dialog {
        id: inviteDialog
        property var candidates: []
        anchors.centerIn: parent
        modal: true
        title: "Пригласить бота в канал"
        width: Math.min(420, page.width - 32)
        ListView {
            id: inviteList
            anchors.fill: parent
            implicitHeight: Math.min(contentHeight, 400)
            clip: true
            model: inviteDialog.candidates
            delegate: AbstractButton {
                id: candidate
                required property var modelData
                objectName: "inviteCandidate_" + candidate.modelData.id
                width: inviteList.width
                implicitHeight: 40
                onClicked: {
                    inviteDialog.close()
                    detail.invite(candidate.modelData.id, candidate.modelData.name)
                }
                contentItem: RowLayout {
                    MaterialIcon { name: "tag" }
                    AppText { Layout.fillWidth: true; text: candidate.modelData.name }
                }
            }
        }
    }

    Dialog {
        id: tokenDialog
        objectName: "regenerateDialog"
        anchors.centerIn: parent
        modal: true
        title: "Сгенерировать новый токен?"
        width: Math.min(420, page.width - 32)
        onAccepted: detail.regenerateToken()
        ColumnLayout {
            anchors.fill: parent
            AppText {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Текущий токен перестанет работать немедленно. Новый токен будет показан один раз."
            }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "confirmRegenerate"; text: "Сгенерировать"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        anchors.centerIn: parent
        modal: true
        title: "Удалить бота?"
        width: Math.min(420, page.width - 32)
        onAccepted: detail.deleteBot()
        ColumnLayout {
            anchors.fill: parent
            AppText { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: detail.deleteQuestion }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button {
                objectName: "confirmDelete"
                text: "Удалить"
                palette.buttonText: Theme.danger
                DialogButtonBox.buttonRole: Dialog.AcceptRole
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Создать беседу" / "Создать голосовой канал": a name and a public or private choice. A public
// conversation is created here; a private one goes on to the members-and-tags step, whose success
// closes this page too. Rules and the creation live in CreateConversationController.
Page {
    id: page

    property int pageId: 0
    property bool voice: false
    property string spaceId
    readonly property alias form: form

    background: Rectangle { color: Theme.components.pageBackground }

    CreateConversationController {
        id: form
        voice: page.voice
        spaceId: page.spaceId
        onFinished: if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
        onMembersStepRequested: (name, spaceId, voice) =>
            Navigator.push("AddMembersScreen", { name: name, spaceId: spaceId, voice: voice, openerPageId: page.pageId })
    }

    header: AppBar { title: page.voice ? "Создать голосовой канал" : "Создать беседу" }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(520, page.width - 32)
            x: (page.width - width) / 2
            y: 24
            spacing: 16

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.voice ? "Создать голосовой канал" : "Новая беседа"
                font.pixelSize: 24
                font.bold: true
                color: Theme.scheme.onSurface
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.voice ? "Создайте голосовой канал в пространстве" : "Начните новую беседу в пространстве"
                color: Theme.appColors.mutedText
                font.pixelSize: 14
            }
            AuthTextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                label: page.voice ? "Название канала" : "Название беседы"
                hint: page.voice ? "Введите название канала" : "Введите название беседы"
                prefixIcon: page.voice ? "mic" : "chat_bubble_outline"
                enabled: !form.busy
                autofocus: true
                errorText: form.nameError
                onSubmitted: form.submitFromEnter(nameField.text)
            }
            ConversationTypeSelector {
                Layout.fillWidth: true
                isPublic: form.isPublic
                onChanged: isPublic => form.isPublic = isPublic
            }
            ErrorMessageBanner {
                objectName: "errorBanner"
                Layout.fillWidth: true
                visible: form.error.length > 0
                message: form.error
            }
            AuthButton {
                objectName: "submit"
                Layout.fillWidth: true
                text: form.isPublic ? (page.voice ? "Создать голосовой канал" : "Создать беседу") : "Далее: добавить участников"
                iconName: form.isPublic ? "" : "arrow_forward"
                isLoading: form.isPublic && form.creating
                onClicked: form.submit(nameField.text)
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Управление доступом": grants more people and tags access to a private conversation, one request
// each. The edit page that opened it reloads its members when it closes after "Добавить".
Page {
    id: page

    property int pageId: 0
    property string conversationId
    property string spaceId
    property string name
    property bool voice: false
    property var memberIds: []
    // The opener's controller, told to reload its members.
    property EditConversationController editor: null
    readonly property alias controller: controller

    background: Rectangle { color: Theme.components.pageBackground }

    ManageAccessController {
        id: controller
        onFinished: changed => {
            if (changed && page.editor) page.editor.reloadMembers()
            if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
        }
    }
    Component.onCompleted: controller.start(page.conversationId, page.spaceId, page.name, page.voice, page.memberIds)

    header: AppBar {
        title: "Управление доступом"
        ToolButton {
            id: addAction
            objectName: "add"
            background: Rectangle { radius: 8; color: addAction.hovered || addAction.down ? Theme.hoverOverlay : "transparent" }
            enabled: controller.hasSelection && !controller.busy
            onClicked: controller.confirm()
            BusySpinner { anchors.centerIn: parent; width: 20; height: 20; visible: controller.busy; running: visible }
            contentItem: Text {
                opacity: controller.busy ? 0 : 1
                text: "Добавить"
                font.pixelSize: 15
                font.bold: true
                verticalAlignment: Text.AlignVCenter
                color: controller.hasSelection ? Theme.accent : Theme.appColors.mutedText
            }
        }
    }

    AccessPickerBody {
        anchors.fill: parent
        controller: controller
        hint: "Выберите участников или теги для предоставления доступа"
    }
}

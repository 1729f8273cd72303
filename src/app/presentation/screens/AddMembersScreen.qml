import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Добавить участников": the second step of a private chat or voice channel. The signed-in user is
// picked from the start; "Создать" creates the conversation, and its success closes this page and
// the form that opened it.
Page {
    id: page

    property int pageId: 0
    property int openerPageId: 0
    property string name
    property string spaceId
    property bool voice: false
    readonly property alias controller: controller

    background: Rectangle { color: Theme.components.pageBackground }

    AddMembersController {
        id: controller
        onFinished: changed => {
            if (!changed) return
            if (page.pageId !== 0 && !Navigator.isShown(page.pageId)) return
            Navigator.pop()
            if (page.openerPageId !== 0 && Navigator.isCurrent(page.openerPageId)) Navigator.pop()
        }
    }
    Component.onCompleted: controller.start(page.name, page.spaceId, page.voice)

    header: AppBar {
        title: "Добавить участников"
        ToolButton {
            id: createAction
            objectName: "create"
            background: Rectangle { radius: 8; color: createAction.hovered || createAction.down ? Theme.hoverOverlay : "transparent" }
            enabled: controller.hasSelection && !controller.creating
            onClicked: controller.create()
            BusySpinner { anchors.centerIn: parent; width: 20; height: 20; visible: controller.creating; running: visible }
            contentItem: Text {
                opacity: controller.creating ? 0 : 1
                text: "Создать"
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
        hint: "Выберите хотя бы 1 участника или тег"
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The small bar over a hovered message: reaction, reply, thread and "more" (the message menu).
// A button shows only for an action the row offers; "more" always shows.
Rectangle {
    id: root

    property string messageId: ""
    property bool offerReaction: false
    property bool offerReply: false
    property bool canStartThread: false
    property bool hasThread: false

    signal moreRequested(real x, real y)
    signal replyRequested()
    signal threadRequested()
    signal reactionRequested()

    width: buttons.width
    height: 32
    radius: 4
    color: Theme.scheme.surface
    border.width: 1
    border.color: Theme.components.hoverToolbarBorder

    Row {
        id: buttons
        ToolbarButton { objectName: "toolbarReaction"; visible: root.offerReaction; iconName: "add_reaction"; label: "Добавить реакцию"; onClicked: root.reactionRequested() }
        ToolbarButton { objectName: "toolbarReply"; visible: root.offerReply; iconName: "reply"; label: "Ответить"; onClicked: root.replyRequested() }
        ToolbarButton {
            objectName: "toolbarThread"
            visible: root.canStartThread || root.hasThread
            iconName: "forum"
            label: root.hasThread ? "Открыть тред" : "Начать тред"
            onClicked: root.threadRequested()
        }
        ToolbarButton { objectName: "toolbarMore"; iconName: "more_horiz"; label: "Ещё"; onClicked: root.moreRequested(root.width, root.height) }
    }

    component ToolbarButton: AbstractButton {
        id: button
        property string iconName
        property string label
        width: 32
        height: 32
        hoverEnabled: true
        Accessible.name: label
        background: Rectangle { radius: 4; color: button.hovered ? Theme.hoverOverlay : "transparent" }
        contentItem: MaterialIcon {
            name: button.iconName
            size: 16
            color: button.hovered ? Theme.deepAccent : Theme.scheme.onSurfaceVariant
        }
    }
}

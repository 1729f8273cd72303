pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The "+" after a member's tags: a list of the tags the member lacks (a popup under the button on
// a wide window, a sheet on a narrow one), narrowed by a search; a tap gives the tag, "Создать
// новый тег" opens the tag editor, whose new tag the member then gets.
AbstractButton {
    id: assigner

    property string spaceId
    property string userId
    readonly property bool wide: Window.window ? Window.window.width >= 600 : true

    implicitWidth: 20
    implicitHeight: 20
    hoverEnabled: true
    background: Rectangle {
        radius: 4
        color: assigner.down || assigner.hovered ? Theme.appColors.accentBackground : "transparent"
        border.color: Theme.scheme.outline
    }
    contentItem: MaterialIcon { name: "add"; size: 12; color: Theme.scheme.onSurfaceVariant }

    readonly property Popup shownList: list.item as Popup

    onClicked: {
        if (assigner.shownList) {
            assigner.shownList.close()
            return
        }
        list.setSource("TagAssignerList.qml", { assigner: assigner, spaceId: assigner.spaceId, userId: assigner.userId,
                                                wide: assigner.wide })
        assigner.shownList.open()
    }

    // Made when the button is clicked and dropped when the list closes: every row of the members
    // table has an assigner, and a list built ahead for each (its own candidates model, field and
    // rows) cost every row the work and memory of a popup nobody opened.
    Loader { id: list }
    Binding {
        target: list.item
        property: "wide"
        value: assigner.wide
        when: list.item !== null
    }
    Connections {
        target: list.item
        // Dropped once the closing handlers are done with it.
        function onClosed() { dropList.restart() }
    }
    Timer {
        id: dropList
        interval: 0
        onTriggered: list.source = ""
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The searchable list of time zones; the current one carries a check mark.
Drawer {
    id: sheet
    property string currentTimezone
    signal selected(string zone)

    function openFor(zone) {
        currentTimezone = zone
        search.text = ""
        zonesList.currentIndex = zonesList.count > 0 ? 0 : -1
        open()
        search.forceActiveFocus()
    }

    edge: Qt.BottomEdge
    width: parent ? parent.width : 400
    height: parent ? parent.height * 0.7 : 500
    background: Rectangle { color: Theme.scheme.surface; radius: 16 }

    TimezoneListModel { id: zonesModel; search: search.text }
    // Each search marks its first match again.
    Connections {
        target: zonesModel
        function onModelReset() { zonesList.currentIndex = zonesList.count > 0 ? 0 : -1 }
    }

    function choose(index: int) {
        const zone = zonesModel.nameAt(index)
        if (zone === "") return
        sheet.selected(zone)
        sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        AppText { text: "Выберите часовой пояс"; textStyle: Theme.displaySmall }
        // The keyboard stays in the search: Up and Down move through the matches, Enter takes the
        // marked one (the first match unless moved), Tab reaches the list itself.
        TextField {
            id: search
            objectName: "timezoneSearch"
            placeholderText: "Поиск... (например, Moscow)"
            Layout.fillWidth: true
            Keys.onDownPressed: zonesList.incrementCurrentIndex()
            Keys.onUpPressed: zonesList.decrementCurrentIndex()
            Keys.onReturnPressed: sheet.choose(zonesList.currentIndex)
            Keys.onEnterPressed: sheet.choose(zonesList.currentIndex)
        }
        ListView {
            id: zonesList
            objectName: "timezoneList"
            clip: true
            model: zonesModel
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Keys.onReturnPressed: sheet.choose(currentIndex)
            Keys.onEnterPressed: sheet.choose(currentIndex)
            delegate: ItemDelegate {
                id: zoneRow
                required property string name
                required property int index
                width: ListView.view.width
                // Rows are not stops of their own for Tab: the list moves with Up and Down.
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem
                contentItem: RowLayout {
                    AppText { text: zoneRow.name; Layout.fillWidth: true }
                    MaterialIcon { visible: zoneRow.name === sheet.currentTimezone; name: "check"; color: Theme.accent }
                }
                onClicked: sheet.choose(zoneRow.index)
            }
        }
    }
}

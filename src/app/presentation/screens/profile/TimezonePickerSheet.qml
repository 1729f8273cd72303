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
        open()
        search.forceActiveFocus()
    }

    edge: Qt.BottomEdge
    width: parent ? parent.width : 400
    height: parent ? parent.height * 0.7 : 500
    background: Rectangle { color: Theme.scheme.surface; radius: 16 }

    TimezoneListModel { id: zonesModel; search: search.text }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        AppText { text: "Выберите часовой пояс"; textStyle: Theme.displaySmall }
        TextField {
            id: search
            objectName: "timezoneSearch"
            placeholderText: "Поиск... (например, Moscow)"
            Layout.fillWidth: true
        }
        ListView {
            clip: true
            model: zonesModel
            Layout.fillWidth: true
            Layout.fillHeight: true
            delegate: ItemDelegate {
                id: zoneRow
                required property string name
                width: ListView.view.width
                contentItem: RowLayout {
                    AppText { text: zoneRow.name; Layout.fillWidth: true }
                    MaterialIcon { visible: zoneRow.name === sheet.currentTimezone; name: "check"; color: "#2BA9B3" }
                }
                onClicked: {
                    sheet.selected(zoneRow.name)
                    sheet.close()
                }
            }
        }
    }
}

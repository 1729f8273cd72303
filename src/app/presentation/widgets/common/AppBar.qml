import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The bar at the top of a page: 56 high in the app-bar colours, an optional back arrow, the title
// left-aligned in the app bar's 20/700 style, and room for actions at the end. The back arrow pops
// the page unless `popOnBack` is off (the page then handles `backClicked` itself). Escape does what
// the arrow does, on the page that is shown and while no dialog or menu is open over it.
Rectangle {
    id: bar

    property string title
    property bool showBack: true
    property bool backEnabled: true
    property bool popOnBack: true
    // A line under the title (a count, a state); none when empty.
    property string subtitle
    property string subtitleName: "appBarSubtitle"
    default property alias actions: actionRow.data
    // Controls before the title, in place of the back arrow (a menu button).
    property alias leading: leadingRow.data

    signal backClicked()

    implicitHeight: 56
    color: Theme.components.appBarBackground

    // A dialog or menu open over the page takes Escape first (the shortcut's context keeps it
    // there); pages below the shown one are hidden, so only the shown page's bar answers.
    Shortcut {
        sequence: "Esc"
        enabled: bar.visible && backButton.visible && backButton.enabled
        onActivated: backButton.clicked()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack || leadingRow.children.length > 0 ? 8 : 16
        anchors.rightMargin: 8
        spacing: 8

        AbstractButton {
            id: backButton
            objectName: "appBarBack"
            visible: bar.showBack
            enabled: bar.backEnabled
            opacity: enabled ? 1 : 0.4
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Accessible.name: "Назад"
            contentItem: MaterialIcon { name: "arrow_back"; color: Theme.components.appBarForeground }
            background: Item { FocusRing { shown: backButton.visualFocus; radius: width / 2 } }
            onClicked: {
                // Decided before the page reacts: its handler may change what `popOnBack` says.
                const pop = bar.popOnBack
                bar.backClicked()
                if (pop) Navigator.pop()
            }
        }
        Row {
            id: leadingRow
            visible: children.length > 0
            spacing: 4
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            AppText {
                objectName: "appBarTitle"
                Layout.fillWidth: true
                text: bar.title
                textStyle: Theme.displayMedium
                fallbackColor: Theme.components.appBarForeground
                color: Theme.components.appBarForeground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: bar.subtitleName
                Layout.fillWidth: true
                visible: bar.subtitle.length > 0
                text: bar.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: Theme.components.appBarForeground
                opacity: 0.8
            }
        }
        Row {
            id: actionRow
            spacing: 4
        }
    }
}

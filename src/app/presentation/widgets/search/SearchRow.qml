import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A row of the search window's lists: an icon, a title and a subtitle (rich text the model made
// safe), and an optional trailing text or icon.
AbstractButton {
    id: row
    property string iconName
    property string titleHtml
    property string subtitleHtml
    property string trailingText
    property string trailingIcon
    property bool highlighted: false

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    implicitHeight: 48
    leftPadding: 8
    rightPadding: 8
    contentItem: RowLayout {
        spacing: 12
        MaterialIcon { name: row.iconName; color: Theme.appColors.mutedText }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: row.titleHtml
                textFormat: Text.RichText
                elide: Text.ElideRight
                color: Theme.scheme.onSurface
                font.pixelSize: 14
            }
            Text {
                Layout.fillWidth: true
                visible: row.subtitleHtml.length > 0
                text: row.subtitleHtml
                textFormat: Text.RichText
                elide: Text.ElideRight
                color: Theme.appColors.mutedText
                font.pixelSize: 12
            }
        }
        Text { visible: row.trailingText.length > 0; text: row.trailingText; color: Theme.appColors.mutedText; font.pixelSize: 12 }
        MaterialIcon { visible: row.trailingIcon.length > 0; name: row.trailingIcon; size: 16; color: Theme.appColors.mutedText }
    }
    background: Rectangle {
        radius: 6
        color: row.highlighted ? Theme.selectedOverlay : (row.hovered ? Theme.hoverOverlay : "transparent")
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The line above a message that starts a group: the author's name, their labels and a bot's
// severity, the edited mark, the delivery mark of one's own message (a failed one resends on a
// tap where the row offers it) and the time. Names are plain text.
Row {
    id: root

    required property messageHeaderContent header
    // The width the name may take from, less what the rest of the line needs.
    property real availableWidth: 0
    property bool authorTappable: false
    property bool retryable: false
    signal authorTapped()
    signal retryRequested()

    spacing: 8

    Text {
        objectName: "authorName"
        width: Math.min(implicitWidth, root.availableWidth - 160)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: root.header.authorName
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.scheme.onSurface
        HoverHandler { enabled: root.authorTappable; cursorShape: Qt.PointingHandCursor }
        TapHandler { enabled: root.authorTappable; onTapped: root.authorTapped() }
    }
    // "Гость", "Webhook", "Бот".
    Repeater {
        model: root.header.labels
        delegate: Rectangle {
            id: label
            required property string modelData
            objectName: "authorLabel"
            property alias text: labelText.text
            anchors.verticalCenter: parent.verticalCenter
            width: labelText.implicitWidth + 8
            height: labelText.implicitHeight + 2
            radius: 4
            color: Qt.alpha(Theme.accent, 0x26 / 255)
            Text {
                id: labelText
                anchors.centerIn: parent
                text: label.modelData
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.accent
            }
        }
    }
    // A bot's severity.
    Rectangle {
        id: severityBadge
        objectName: "severityBadge"
        readonly property color tone: root.header.severityCritical ? Theme.danger : Theme.scheme.onSurfaceVariant
        property alias text: severityText.text
        visible: root.header.severityText !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: severityRow.implicitWidth + 8
        height: severityRow.implicitHeight + 2
        radius: 4
        color: Qt.alpha(tone, 0.15)
        Row {
            id: severityRow
            anchors.centerIn: parent
            spacing: 2
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.header.severityIcon
                size: 10
                color: severityBadge.tone
            }
            Text {
                id: severityText
                text: root.header.severityText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: severityBadge.tone
            }
        }
    }
    Text {
        visible: root.header.edited
        anchors.baseline: parent.children[0].baseline
        text: "ред."
        font.italic: true
        font.pixelSize: 11
        color: Theme.scheme.onSurfaceVariant
    }
    MaterialIcon {
        objectName: "deliveryMark"
        visible: root.header.delivery !== ""
        anchors.verticalCenter: parent.verticalCenter
        size: 14
        name: root.header.delivery === "pending" ? "schedule"
            : root.header.delivery === "read" ? "done_all"
            : root.header.delivery === "failed" ? "error_outline" : "done"
        color: root.header.delivery === "failed" ? Theme.danger
             : root.header.delivery === "pending" ? Theme.scheme.onSurfaceVariant : Theme.deepAccent
        TapHandler {
            enabled: root.retryable
            onTapped: root.retryRequested()
        }
    }
    Text {
        anchors.baseline: parent.children[0].baseline
        text: root.header.time
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Theme.messageTime
    }
}

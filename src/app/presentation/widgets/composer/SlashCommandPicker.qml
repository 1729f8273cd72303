pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The commands the composer offers after "/": a card listing what the composer's filter keeps,
// the selected row marked and the typed part of each trigger in the accent colour, or one status
// row while loading, after a failure or when nothing is listed. The field keeps the focus: the
// arrows, Enter and Tab reach the list through the composer; a pointer highlights and picks here.
Rectangle {
    id: picker

    required property SlashCommandPickerModel pickerModel
    // A row clicked, and the row a pointer entered.
    signal selected(int index)
    signal highlighted(int index)

    // The window's width decides the row layout; the composer hands it in, since a pop-up that is
    // not shown has no window of its own.
    property real windowWidth: picker.Window.width

    // Brings the selected row into sight; the rows are placed first, so the range is the new one.
    function scrollToSelection() {
        column.forceLayout()
        flick.contentY = picker.pickerModel.scrollTarget(picker.windowWidth, column.width, flick.contentY, flick.height,
                                                    Math.max(0, flick.contentHeight - flick.height),
                                                    picker.visible && flick.visible)
    }

    objectName: "slash-command-picker"
    implicitHeight: picker.pickerModel.statusVisible ? status.height : Math.min(280, column.implicitHeight)
    radius: 8
    color: Theme.scheme.surface
    border.width: 1
    border.color: Theme.scheme.outlineVariant

    // A raised card: a soft shadow under it.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -3
        radius: parent.radius
        color: Theme.components.pickerShadow
    }

    Component.onCompleted: picker.pickerModel.selectionMoved.connect(picker.scrollToSelection)
    // Shown again: the list may still stand where an earlier opening left it.
    onVisibleChanged: if (visible) scrollToSelection()

    // Loading, failed, or nothing to list.
    Item {
        id: status
        objectName: "slashStatusRow"
        visible: picker.pickerModel.statusVisible
        width: parent.width
        height: picker.pickerModel.statusRowHeight(picker.windowWidth)

        Item {
            id: statusSign
            x: 12
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            BusySpinner {
                anchors.centerIn: parent
                width: 14
                height: 14
                padding: 0
                running: picker.pickerModel.statusKind === "loading"
                visible: running
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: picker.pickerModel.statusKind !== "loading"
                name: picker.pickerModel.statusKind === "failed" ? "error_outline" : "search_off"
                size: 16
                color: Theme.appColors.mutedText
            }
        }
        Text {
            objectName: "slashStatusText"
            x: statusSign.x + statusSign.width + 8
            width: parent.width - x - 12
            anchors.verticalCenter: parent.verticalCenter
            text: picker.pickerModel.statusText
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.scheme.onSurfaceVariant
        }
    }

    Flickable {
        id: flick
        objectName: "slashList"
        visible: !picker.pickerModel.statusVisible
        anchors.fill: parent
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Column {
            id: column
            width: flick.width
            topPadding: 4
            bottomPadding: 4

            Item {
                objectName: "slashHeading"
                visible: picker.pickerModel.headingVisible
                width: parent.width
                height: 26
                Text {
                    x: picker.pickerModel.compact(picker.windowWidth, parent.width) ? 16 : 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Команды"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: Theme.appColors.mutedText
                }
            }

            Repeater {
                model: picker.pickerModel
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string trigger
                    required property string typed
                    required property string rest
                    required property string description
                    required property string usageHint
                    required property bool hasHint
                    required property bool isBuiltin
                    required property bool selected
                    required property string accessibleLabel
                    property bool hovered: false
                    readonly property bool compact: picker.pickerModel.compact(picker.windowWidth, width)
                    readonly property int side: compact ? 16 : 12
                    readonly property bool hintBelow: compact && hasHint && selected
                    readonly property bool hintChip: hasHint && !compact

                    objectName: "slashRow" + index
                    width: column.width
                    height: picker.pickerModel.rowHeight(picker.windowWidth, width, selected, hasHint)
                    clip: true
                    color: selected ? Theme.selectedOverlay : hovered ? Theme.hoverOverlay : "transparent"
                    Behavior on height { enabled: picker.visible; NumberAnimation { duration: 120 } }
                    Behavior on color { enabled: picker.visible; ColorAnimation { duration: 120 } }

                    Accessible.role: Accessible.Button
                    Accessible.name: accessibleLabel
                    Accessible.selected: selected

                    MaterialIcon {
                        id: sign
                        x: row.side + 3
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.isBuiltin ? "bolt" : "terminal"
                        size: 18
                        color: row.isBuiltin ? Theme.accent : Theme.appColors.mutedText
                    }

                    Column {
                        id: texts
                        x: row.side + 24 + 8
                        width: (row.hintChip ? chip.x - 8 : row.width - row.side) - x
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Row {
                            id: line
                            width: parent.width
                            spacing: 0
                            Text {
                                id: typedPart
                                objectName: "slashTyped" + row.index
                                text: row.typed
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.Bold
                                color: Theme.accent
                            }
                            Text {
                                id: restPart
                                text: row.rest
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                color: Theme.scheme.onSurface
                            }
                            Item {
                                width: row.description.length > 0 ? 8 : 0
                                height: 1
                            }
                            Text {
                                visible: row.description.length > 0
                                width: Math.max(0, line.width - typedPart.width - restPart.width - 8)
                                anchors.baseline: restPart.baseline
                                text: row.description
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 12
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                        Text {
                            objectName: "slashHintBelow" + row.index
                            visible: row.hintBelow
                            width: parent.width
                            text: row.usageHint
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.monoFamily
                            font.pixelSize: 11
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }

                    Rectangle {
                        id: chip
                        objectName: "slashHintChip" + row.index
                        visible: row.hintChip
                        width: Math.min(220, chipText.implicitWidth + 12)
                        height: chipText.implicitHeight + 4
                        x: row.width - row.side - width
                        anchors.verticalCenter: parent.verticalCenter
                        radius: 4
                        color: Theme.appColors.inlineCodeBackground
                        Text {
                            id: chipText
                            x: 6
                            width: parent.width - 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.usageHint
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.monoFamily
                            font.pixelSize: 12
                            color: Theme.scheme.onSurfaceVariant
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: {
                            picker.highlighted(row.index)
                            row.hovered = true
                        }
                        onExited: row.hovered = false
                        onClicked: picker.selected(row.index)
                    }
                }
            }
        }
    }
}

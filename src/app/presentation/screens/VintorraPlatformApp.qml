import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: root
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: true
    title: "Quorvalin"

    Label {
        anchors.centerIn: parent
        text: "Quorvalin"
        font.pixelSize: 28
    }
}

import QtQuick

// The application's logo, shared by the welcome and loading screens. An item around the image, so
// that layouts size it by `size` and not by the image's (doubled, for sharpness) source size.
Item {
    property int size: 120

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        source: "qrc:/Vintorra/assets/logo.svg"
        sourceSize.width: parent.size * 2
        sourceSize.height: parent.size * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}

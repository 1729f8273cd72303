import QtQuick

// The application's logo, shared by the welcome and loading screens.
Image {
    property int size: 120

    source: "qrc:/Vintorra/assets/logo.svg"
    width: size
    height: size
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
}

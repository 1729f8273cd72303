import QtQuick
import QtQuick.Window
import Vintorra

// A picture from the network in a circle, for every round avatar. The picture cache hands it over
// already cut round with transparent corners, so it is a plain image that every scene-graph backend
// draws (a shader mask draws nothing under the software renderer). Not shown until the picture is
// there, nor when it fails or there is no http(s) address: callers show their placeholder while
// `ready` is false.
Image {
    id: root

    property string address: ""
    // The diameter it is shown at, in logical pixels; the picture is decoded for it in device pixels.
    property real size: width
    readonly property bool ready: status === Image.Ready

    visible: ready
    source: address.length > 0 ? NetworkImages.circleSource(address) : ""
    sourceSize.width: Math.max(1, Math.round(root.size * Screen.devicePixelRatio))
    sourceSize.height: Math.max(1, Math.round(root.size * Screen.devicePixelRatio))
    fillMode: Image.PreserveAspectFit
    asynchronous: true
    smooth: true
}

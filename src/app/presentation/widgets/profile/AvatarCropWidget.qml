import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// Frames a picked picture for an avatar: drag to pan, wheel or pinch or the slider to zoom; the
// confirmation hands over the framed circle as a PNG. The drawing and the PNG come from the same
// C++ renderer, so the preview is what gets uploaded.
Item {
    id: root
    property real cropSize: 200
    property int outputSize: 512
    signal cropped(var png)
    signal cancelled()

    implicitWidth: 320
    implicitHeight: controller.imageReady ? column.implicitHeight : 280

    AvatarCropController {
        id: controller
        cropSize: root.cropSize
        outputSize: root.outputSize
        onCropped: png => root.cropped(png)
        onCancelled: root.cancelled()
        onMessage: text => SnackBar.show(text, 4000)
    }
    // The picked picture's bytes; the widget shows a busy mark until they are given.
    function load(imageBytes) { controller.load(imageBytes) }

    BusySpinner { anchors.centerIn: parent; visible: !controller.imageReady; running: visible }

    ColumnLayout {
        id: column
        visible: controller.imageReady
        width: parent.width
        spacing: 12

        Item {
            Layout.preferredWidth: root.cropSize
            Layout.preferredHeight: root.cropSize
            Layout.alignment: Qt.AlignHCenter
            AvatarCropView {
                objectName: "cropView"
                anchors.fill: parent
                controller: controller
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: Qt.alpha(Theme.accent, 0.5)
            }
            MouseArea {
                anchors.fill: parent
                property point last
                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
                onPositionChanged: mouse => {
                    controller.panBy(mouse.x - last.x, mouse.y - last.y)
                    last = Qt.point(mouse.x, mouse.y)
                }
                onWheel: wheel => controller.zoomBy(wheel.angleDelta.y > 0 ? 1.1 : 1 / 1.1, wheel.x, wheel.y)
            }
            PinchHandler {
                target: null
                property real lastScale: 1
                onActiveChanged: lastScale = 1
                onActiveScaleChanged: {
                    controller.zoomBy(activeScale / lastScale, centroid.position.x, centroid.position.y)
                    lastScale = activeScale
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            MaterialIcon { name: "image"; size: 18; color: Theme.appColors.mutedText }
            Slider {
                objectName: "cropSlider"
                from: controller.minScale
                to: controller.maxScale
                value: controller.scale
                onMoved: controller.setSliderValue(value)
                Layout.preferredWidth: 200
            }
            MaterialIcon { name: "image"; size: 22; color: Theme.appColors.mutedText }
        }
        AppText {
            text: "Перемещайте изображение и настройте масштаб"
            textStyle: Theme.bodySmall
            color: Theme.appColors.mutedText
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                text: "Отмена"
                enabled: !controller.capturing
                onClicked: controller.cancel()
            }
            AuthButton {
                objectName: "cropConfirm"
                text: "Подтвердить"
                isLoading: controller.capturing
                implicitWidth: 140
                onClicked: controller.confirm()
            }
        }
    }
}

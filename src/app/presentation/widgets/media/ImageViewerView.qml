pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The image viewer over the whole window (shown by the full-screen host): one page per picture,
// paged with the arrow keys, the side arrows or a sideways swipe; zoomed with the wheel, the
// buttons or a double click; closed by Escape, the close button, a click beside the picture or a
// vertical swipe. The state and its rules are `ImageViewerModel`'s.
FocusScope {
    id: root
    objectName: "imageViewer"

    required property var images
    property int startIndex: 0
    readonly property ImageViewerModel viewer: holder

    focus: true

    ImageViewerModel {
        id: holder
        images: root.images
        startIndex: root.startIndex
        viewport: Qt.size(Math.max(1, root.width), Math.max(1, root.height))
        onCloseRequested: FullScreen.close()
        onCurrentChanged: root.showPage(true)
    }

    // The pager follows the page shown, sliding over 220 ms.
    function showPage(animated: bool) {
        slide.stop()
        const target = holder.currentIndex * pager.width
        if (animated && pager.width > 0) {
            slide.from = pager.contentX
            slide.to = target
            slide.start()
        } else {
            pager.contentX = target
        }
    }

    Keys.onPressed: event => { event.accepted = holder.handleKey(event.key) }

    // Backdrop: lightens as the picture is dragged away.
    Rectangle {
        objectName: "viewerBackdrop"
        anchors.fill: parent
        color: Theme.mediaBackdrop
        opacity: holder.backdropOpacity
        Behavior on opacity {
            enabled: !holder.dragging
            NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
        }
    }

    // The pages, moved with a vertical swipe.
    Item {
        id: stage
        width: root.width
        height: root.height
        y: holder.dragOffset
        Behavior on y {
            enabled: !holder.dragging
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }

        ListView {
            id: pager
            objectName: "imagePager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            interactive: false
            clip: false
            cacheBuffer: 0
            model: holder
            Component.onCompleted: root.showPage(false)
            onWidthChanged: root.showPage(false)

            NumberAnimation on contentX {
                id: slide
                running: false
                duration: 220
                easing.type: Easing.OutCubic
            }

            delegate: PageView {}
        }
    }

    // One page: the picture within its box, zoomed by its own transform; a ring while it comes, a
    // broken-picture mark when it cannot be had.
    component PageView: Item {
        id: page
        required property int index
        required property string pageState
        required property string source
        required property string localPath
        required property bool isGif
        required property real progress
        required property real zoomScale
        required property real panX
        required property real panY
        readonly property bool current: page.index === holder.currentIndex

        // Whether a point of the page lies on the picture as drawn (zoom included).
        function coversPoint(x: real, y: real): bool {
            const p = picture.mapFromItem(page, x, y)
            return p.x >= 0 && p.y >= 0 && p.x <= picture.width && p.y <= picture.height
                   && page.pageState === "ready"
        }

        objectName: "imagePage" + page.index
        width: pager.width
        height: pager.height
        Component.onCompleted: holder.ensurePage(page.index)

        Item {
            id: content
            width: page.width
            height: page.height
            transform: [
                Scale { xScale: page.zoomScale; yScale: page.zoomScale },
                Translate { x: page.panX; y: page.panY }
            ]

            // At most 85 % of the width and 75 % of the height, the picture fitted inside.
            Item {
                id: box
                anchors.centerIn: parent
                width: content.width * 0.85
                height: content.height * 0.75

                Image {
                    id: still
                    objectName: "viewerImage"
                    anchors.fill: parent
                    visible: !page.isGif
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                    source: page.source
                    readonly property size decode: holder.decodeSize(Screen.devicePixelRatio)
                    sourceSize.width: decode.width
                    sourceSize.height: decode.height
                }
                LoopingGifFile {
                    id: gif
                    objectName: "viewerGif"
                    anchors.fill: parent
                    visible: page.isGif
                    fit: "contain"
                    path: page.isGif && page.pageState === "ready" ? page.localPath : ""
                }
                // The picture as drawn inside the box: taps on it toggle the bars.
                Item {
                    id: picture
                    anchors.centerIn: parent
                    width: page.isGif ? box.width : still.paintedWidth
                    height: page.isGif ? box.height : still.paintedHeight
                }
            }
        }
        ImageViewerProgress {
            anchors.centerIn: parent
            visible: page.pageState === "loading" || (!page.isGif && still.status === Image.Loading)
                     || (page.isGif && gif.loading && !gif.error)
            progress: page.progress
        }
        MaterialIcon {
            objectName: "brokenImage"
            anchors.centerIn: parent
            visible: page.pageState === "broken" || (!page.isGif && still.status === Image.Error)
                     || (page.isGif && gif.error)
            name: "broken_image"
            size: 64
            color: Qt.alpha(Theme.onMedia, 0.54)
        }
    }

    // Gestures over the whole stage: taps, double taps, the wheel, and drags that page sideways,
    // pan a zoomed picture or swipe the viewer closed.
    Item {
        id: gestures
        objectName: "viewerGestures"
        anchors.fill: parent

        property string mode: ""  // "page", "close", "pan" for the drag in progress
        property real lastX: 0
        property real lastY: 0
        property real startContentX: 0
        property vector2d velocity: Qt.vector2d(0, 0)

        TapHandler {
            onSingleTapped: eventPoint => {
                // Not `as PageView`: that assertion on the delegate of an inline component gives null
                // here, which made every tap a tap on the backdrop.
                const item = pager.itemAtIndex(holder.currentIndex)
                const p = gestures.mapToItem(item, eventPoint.position.x, eventPoint.position.y)
                if (item && item.coversPoint(p.x, p.y)) holder.toggleChrome()
                else holder.backgroundTap()
            }
            onDoubleTapped: holder.doubleTap()
        }
        WheelHandler {
            onWheel: event => holder.wheel(event.angleDelta.y, event.x, event.y)
        }
        // Two fingers zoom about their centre, within the same 1 … 5 as the buttons and the wheel.
        PinchHandler {
            id: pinch
            objectName: "viewerPinch"
            target: null
            property real lastScale: 1
            onActiveChanged: pinch.lastScale = 1
            onUpdated: {
                if (!pinch.active || pinch.activeScale <= 0) return
                holder.pinch(pinch.activeScale / pinch.lastScale, pinch.centroid.position.x, pinch.centroid.position.y)
                pinch.lastScale = pinch.activeScale
            }
        }
        DragHandler {
            id: drag
            target: null
            onActiveChanged: {
                if (drag.active) {
                    // The way the pointer went past the threshold decides what the drag does. Not
                    // `translation`: Qt 6.4 still holds the previous drag's there when the next one
                    // takes hold, so each drag took the direction of the one before it.
                    const t = gestures.moved()
                    gestures.mode = holder.zoomed ? "pan" : Math.abs(t.x) > Math.abs(t.y) ? "page" : "close"
                    gestures.lastX = 0
                    gestures.lastY = 0
                    gestures.startContentX = pager.contentX
                    slide.stop()
                    if (gestures.mode === "close") holder.dragStart()
                    gestures.follow()
                    return
                }
                const v = gestures.velocity
                if (gestures.mode === "close") {
                    holder.dragEnd(v.y)
                } else if (gestures.mode === "page") {
                    const dx = gestures.lastX
                    if ((dx < -pager.width * 0.2 || v.x < -500) && holder.canGoNext) holder.goToNext()
                    else if ((dx > pager.width * 0.2 || v.x > 500) && holder.canGoPrevious) holder.goToPrevious()
                    else root.showPage(true)
                }
                gestures.mode = ""
            }
            onCentroidChanged: {
                if (!drag.active) return
                gestures.velocity = drag.centroid.velocity
                gestures.follow()
            }
        }

        // How far the pointer has gone since it was pressed.
        function moved(): vector2d {
            const c = drag.centroid
            return Qt.vector2d(c.scenePosition.x - c.scenePressPosition.x, c.scenePosition.y - c.scenePressPosition.y)
        }

        function follow() {
            const t = gestures.moved()
            if (gestures.mode === "close") {
                holder.dragUpdate(t.y - gestures.lastY)
            } else if (gestures.mode === "pan") {
                holder.pan(t.x - gestures.lastX, t.y - gestures.lastY)
            } else if (gestures.mode === "page") {
                const last = (holder.count - 1) * pager.width
                pager.contentX = Math.max(0, Math.min(last, gestures.startContentX - t.x))
            }
            gestures.lastX = t.x
            gestures.lastY = t.y
        }
    }

    // The side arrows: a shaded strip that shows while the pointer is over it; a click anywhere on
    // it pages, shown or not.
    component SideArrow: Item {
        id: arrow
        property bool leading: true
        signal tapped()
        width: 60
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        opacity: hover.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: arrow.leading ? Qt.alpha(Theme.mediaBackdrop, 0.38) : "transparent" }
                GradientStop { position: 1; color: arrow.leading ? "transparent" : Qt.alpha(Theme.mediaBackdrop, 0.38) }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: 44
            radius: 8
            color: Qt.alpha(Theme.mediaBackdrop, 0.45)
            MaterialIcon {
                anchors.centerIn: parent
                name: arrow.leading ? "chevron_left" : "chevron_right"
                size: 28
                color: Theme.onMedia
            }
        }
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: arrow.tapped()
        }
    }
    SideArrow {
        objectName: "previousArrow"
        anchors.left: parent.left
        leading: true
        visible: holder.hasMultipleImages && !holder.dragging && holder.canGoPrevious
        onTapped: holder.goToPrevious()
    }
    SideArrow {
        objectName: "nextArrow"
        anchors.right: parent.right
        leading: false
        visible: holder.hasMultipleImages && !holder.dragging && holder.canGoNext
        onTapped: holder.goToNext()
    }

    readonly property bool barsShown: holder.chromeVisible && !holder.dragging

    // Top bar: close, the picture's name and size, the page counter.
    Item {
        id: topBar
        objectName: "viewerTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 72
        opacity: root.barsShown ? 1 : 0
        enabled: root.barsShown
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.alpha(Theme.mediaBackdrop, 0.54) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        // Taps and drags on the bar neither close the viewer nor start a swipe.
        MouseArea { anchors.fill: parent; preventStealing: true }
        ImageViewerToolbarButton {
            id: closeButton
            objectName: "viewerClose"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.top: parent.top
            anchors.topMargin: 10
            icon: "close"
            tooltip: "Закрыть"
            onTapped: FullScreen.close()
        }
        Column {
            anchors.left: closeButton.right
            anchors.leftMargin: 12
            anchors.right: counter.visible ? counter.left : parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: closeButton.verticalCenter
            Text {
                objectName: "viewerTitle"
                width: parent.width
                text: holder.title
                color: Theme.onMedia
                font.pixelSize: 14
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "viewerSize"
                visible: text !== ""
                text: holder.sizeText
                color: Qt.alpha(Theme.onMedia, 0.7)
                font.pixelSize: 12
            }
        }
        Rectangle {
            id: counter
            objectName: "viewerCounter"
            visible: holder.hasMultipleImages
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: closeButton.verticalCenter
            width: counterText.implicitWidth + 20
            height: 28
            radius: 8
            color: Qt.alpha(Theme.mediaBackdrop, 0.45)
            Text {
                id: counterText
                objectName: "viewerCounterText"
                anchors.centerIn: parent
                text: holder.counterText
                color: Qt.alpha(Theme.onMedia, 0.7)
                font.pixelSize: 13
            }
        }
    }

    // Bottom bar: zoom out, the zoom level, zoom in, and save or show the saved copy.
    Item {
        id: bottomBar
        objectName: "viewerBottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        opacity: root.barsShown ? 1 : 0
        enabled: root.barsShown
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.alpha(Theme.mediaBackdrop, 0.54) }
            }
        }
        MouseArea { anchors.fill: parent; preventStealing: true }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            spacing: 8
            ImageViewerToolbarButton {
                objectName: "zoomOutButton"
                icon: "remove"
                tooltip: "Уменьшить"
                active: holder.canZoomOut
                onTapped: holder.zoomOut()
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: zoomLabel.implicitWidth + 20
                height: 28
                radius: 8
                color: Qt.alpha(Theme.mediaBackdrop, 0.45)
                Text {
                    id: zoomLabel
                    objectName: "zoomLabel"
                    anchors.centerIn: parent
                    text: holder.zoomText
                    color: Theme.onMedia
                    font.pixelSize: 13
                }
            }
            ImageViewerToolbarButton {
                objectName: "zoomInButton"
                icon: "add"
                tooltip: "Увеличить"
                active: holder.canZoomIn
                onTapped: holder.zoomIn()
            }
            Item { width: 16; height: 1 }
            ImageViewerToolbarButton {
                objectName: "fileButton"
                readonly property bool reveal: holder.fileButton === "reveal"
                icon: reveal ? "folder_open" : "download"
                tooltip: reveal ? "Показать в папке" : "Скачать"
                active: reveal || holder.canDownload
                onTapped: reveal ? holder.reveal() : holder.download()
            }
        }
    }
}

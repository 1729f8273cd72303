import QtQuick
import Vintorra

// The start-up gate: loading states, then the main screen once the spaces have arrived.
Item {
    id: page
    property int pageId: 0

    AppInitializerModel {
        id: gate
        pageId: page.pageId
    }

    LoadingScreen {
        anchors.fill: parent
        visible: gate.page !== 2
        message: gate.page === 0 ? gate.message : ""
        error: gate.page === 1 ? gate.message : ""
        canRetry: true
        onRetry: gate.retry()
    }

    Loader {
        anchors.fill: parent
        active: gate.page === 2
        source: "MainScreen.qml"
    }
}

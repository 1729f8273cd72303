import QtQuick
import Vintorra

// The main screen's frame; the feature panels fill it as they land.
Rectangle {
    color: Theme.components.pageBackground
}

import QtQuick
import Qt5Compat.GraphicalEffects

// A picture shown through a circle.
OpacityMask {
    maskSource: Rectangle { width: 96; height: 96; radius: width / 2; visible: false }
}

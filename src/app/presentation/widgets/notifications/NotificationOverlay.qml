import QtQuick

// The layer over the main screen's content that in-app notifications would use. The client raises
// none of them (pushed messages go to the desktop's notifications), so it draws nothing and stays
// disabled: pointer input passes through to the screen under it.
Item {
    enabled: false
}

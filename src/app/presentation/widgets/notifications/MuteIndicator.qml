import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The muted mark beside a muted conversation, with the mute's end in its tooltip.
Control {
    id: indicator

    property string conversationId

    visible: markModel.muted
    implicitWidth: 14
    implicitHeight: 14
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: markModel.indicatorTooltip
    contentItem: MaterialIcon { name: "notifications_off"; size: 12; color: Theme.appColors.mutedText }

    NotificationBellModel {
        id: markModel
        conversationId: indicator.conversationId
    }
}

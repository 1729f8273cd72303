pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The page of a direct call: the other person's name, the participants, and the call's controls
// (accept and decline while it rings in). Closing the page keeps the call (the strip on the main
// screen shows it); hanging up, declining, or the call ending without an error closes the page,
// and only it. An error stays on the page until the user closes it.
Page {
    id: page

    property int pageId: 0

    background: Rectangle { color: Theme.mediaBackdrop }

    // Notices rise above the call's controls while they show.
    readonly property real noticeClearance: controls.visible ? controls.height + controls.Layout.bottomMargin : 0
    // ... and the tiles give way to a shown notice, so it covers none of their name chips.
    readonly property real noticeRoom: StackView.view ? Number(Object(StackView.view).noticeRoom) || 0 : 0

    RtcCallScreenModel {
        id: call
        onCloseRequested: Navigator.close(page.pageId)
    }

    // A moderator's notices; removed from the call, the user acknowledges it and the page closes.
    VideoEffectsDialog { id: effectsDialog }

    CallRemovalDialog { onAcknowledged: Navigator.close(page.pageId) }

    CallChatBadge {
        id: chatBadge
        conversationId: call.conversationId
    }

    header: AppBar {
        objectName: "callBar"
        title: call.title
        popOnBack: false
        onBackClicked: Navigator.close(page.pageId)
        // The call's chat is the conversation on the main screen: the page steps aside for it,
        // the call going on.
        IconButton {
            objectName: "callChatButton"
            visible: call.conversationId.length > 0
            iconName: "chat"
            iconColor: Theme.components.appBarForeground
            tip: "Чат"
            onClicked: {
                chatBadge.clear()
                Navigator.close(page.pageId)
            }
            CallButtonBadge {
                objectName: "callChatBadge"
                count: chatBadge.count
            }
        }
    }

    Text {
        objectName: "callOver"
        anchors.centerIn: parent
        visible: call.over
        text: "Звонок завершён"
        font.pixelSize: 16
        color: Theme.onMedia
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !call.over
        spacing: 0
        ScreenShareLayout {
            id: shareLayout
            objectName: "callGridShares"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: model.count > 0
            provider: call.over ? null : call.provider
            onFullscreenRequested: Navigator.push("ScreenShareFullscreenView")
        }
        ParticipantsGrid {
            objectName: "callGrid"
            visible: !shareLayout.visible
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            provider: call.over ? null : call.provider
            showAloneHint: model.count === 1 && call.provider !== null && call.provider.status === 4
        }
        Item {
            objectName: "callNoticeRoom"
            Layout.fillWidth: true
            Layout.preferredHeight: page.noticeRoom
        }
        CallControlsBar {
            id: controls
            objectName: "callControls"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            provider: call.over ? null : call.provider
            Component.onCompleted: controls.model.leaveByOwner = true
            Connections {
                target: controls.model
                function onLeaveRequested() { call.endCall() }
                function onVideoEffectsRequested() { effectsDialog.open() }
            }
        }
    }

    Rectangle {
        objectName: "callError"
        anchors.fill: parent
        visible: call.errorOverlay
        color: Qt.alpha(Theme.mediaBackdrop, 0.85)
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            spacing: 16
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "Ошибка: " + call.error
                font.pixelSize: 14
                color: Theme.onMedia
            }
            Button {
                objectName: "callErrorClose"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Закрыть"
                onClicked: call.dismissError()
            }
        }
    }
}

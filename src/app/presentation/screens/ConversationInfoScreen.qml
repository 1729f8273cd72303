import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The information of a chat or channel as a page of its own, where the window has no room for the
// right-hand panel, and of a voice channel from its page. A tapped member opens in the profile sheet over it; the back arrow returns to
// the chat.
Page {
    id: page

    property int pageId: 0
    property string conversationId

    background: Rectangle { color: Theme.components.pageBackground }

    ConversationInfoScreenModel {
        id: screenModel
        conversationId: page.conversationId
    }

    header: AppBar {
        objectName: "conversationInfoBar"
        title: screenModel.info.name
    }

    ConversationInfoPanel {
        objectName: "conversationInfoPagePanel"
        anchors.fill: parent
        showHeader: false
        info: screenModel.info
        // The page covers the main screen and its right-hand panel: a profile opens in the page's
        // own sheet whatever the width; a guest of the current call gets the guest's card instead.
        onMemberTapped: (userId, username, displayName, avatarUrl) => {
            const shownAs = profileSheet.openFor(userId, username, displayName, avatarUrl, page.width)
            if (shownAs === "bottomSheet" || shownAs === "rightPanel") profileSheet.shown = true
        }
    }

    MemberProfileSheet {
        id: profileSheet
        objectName: "infoPageProfileSheet"
        withActions: false
    }
}

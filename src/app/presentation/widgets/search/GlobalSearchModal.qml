pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The search window over the main screen: a dimmed layer with the search surface in the middle (the
// whole screen in the narrow layout). Every rule lives in GlobalSearchModel; this only lays it out.
Item {
    id: modal
    objectName: "globalSearchModal"

    property MainScreenModel host: null
    property bool fullScreen: false
    readonly property alias searchModel: search
    readonly property alias field: queryField

    // Keeps the row the keyboard marks inside the scrolled body (after the layout placed it: the
    // timer runs on the next turn of the event loop).
    property Item revealed: null
    function reveal(item: Item) {
        modal.revealed = item
        revealTimer.restart()
    }
    Timer {
        id: revealTimer
        interval: 0
        onTriggered: {
            const item = modal.revealed
            modal.revealed = null
            if (!item || !item.visible) return
            // A row just made by its repeater (the first hit of a further page) still stands at the
            // column's top until the columns are laid out: lay them out first, or the body would
            // scroll to the top.
            const column = Object(item.parent)
            if (column && column.forceLayout) column.forceLayout()
            content.forceLayout()
            const top = item.mapToItem(content, 0, 0).y
            if (top < body.contentY)
                body.contentY = top
            else if (top + item.height > body.contentY + body.height)
                body.contentY = Math.min(top + item.height - body.height, Math.max(0, body.contentHeight - body.height))
        }
    }

    GlobalSearchModel {
        id: search
        host: modal.host
        matchColor: Qt.alpha(Theme.warning, 0.35)
        onFieldTextReplaced: text => {
            queryField.text = text
            queryField.cursorPosition = text.length
        }
        onAuthorPickerRequested: picker.openWith(search.authorName)
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.alpha(Theme.scheme.shadow, 0.45)
        MouseArea {
            anchors.fill: parent
            onClicked: search.close()
        }
    }

    Rectangle {
        id: surface
        objectName: "searchSurface"
        anchors.horizontalCenter: parent.horizontalCenter
        y: modal.fullScreen ? 0 : 24
        width: modal.fullScreen ? parent.width : Math.min(760, parent.width - 48)
        height: modal.fullScreen ? parent.height : Math.min(parent.height * 0.86, parent.height - 48)
        radius: modal.fullScreen ? 0 : 12
        color: Theme.scheme.surface
        border.color: Theme.scheme.outlineVariant
        // Taps on the surface stay on it.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            // Header: scope menu, the query field, clear, the key hint, close.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                MaterialIcon { name: "search"; color: Theme.appColors.mutedText }
                AbstractButton {
                    id: scopeButton
                    objectName: "scopeButton"
                    ToolTip.visible: hovered
                    ToolTip.text: "Search scope"
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    onClicked: scopeMenu.open()
                    contentItem: Text {
                        text: search.scopeLabel
                        color: Theme.scheme.primary
                        font.pixelSize: 13
                        font.bold: true
                    }
                    background: Item {}
                    AppMenu {
                        id: scopeMenu
                        y: scopeButton.height
                        Repeater {
                            model: search.scopeMenu
                            delegate: AppMenuItem {
                                required property var modelData
                                text: modelData.label
                                onTriggered: search.chooseScope(modelData.scope)
                            }
                        }
                    }
                }
                Rectangle { width: 1; height: 20; color: Theme.components.divider }
                TextField {
                    id: queryField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "Найти сообщения, файлы..."
                    color: Theme.scheme.onSurface
                    placeholderTextColor: Theme.appColors.mutedText
                    focus: true
                    background: Item {}
                    onTextEdited: search.setQueryText(text)
                    Keys.onPressed: event => { event.accepted = search.handleKey(event.key, event.modifiers, event.isAutoRepeat) }
                    Component.onCompleted: forceActiveFocus()
                }
                IconButton {
                    objectName: "clearQuery"
                    visible: queryField.text.trim().length > 0
                    iconName: "close"
                    tip: "Clear query"
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        queryField.text = ""
                        search.clearQuery()
                        queryField.forceActiveFocus()
                    }
                }
                Text { text: "⌘K"; color: Theme.appColors.mutedText; font.pixelSize: 12 }
                IconButton {
                    objectName: "closeSearch"
                    iconName: "close"
                    tip: "Close"
                    focusPolicy: Qt.NoFocus
                    onClicked: search.close()
                }
            }

            // Filters of the message scopes.
            Row {
                visible: search.showFilterChips
                spacing: 8
                SearchChip {
                    objectName: "filesChip"
                    iconName: "attach_file"
                    label: "С файлами"
                    on: search.hasAttachmentFilter
                    onToggled: search.setAttachmentFilter(!search.hasAttachmentFilter)
                }
                SearchChip {
                    objectName: "authorChip"
                    iconName: "person"
                    label: search.authorChipText
                    on: search.hasAuthor
                    onToggled: picker.openWith(search.authorName)
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.components.divider }

            Flickable {
                id: body
                objectName: "searchBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: content.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: content
                    width: body.width
                    spacing: 4

                    // Idle: the history and the key hints.
                    Column {
                        width: parent.width
                        visible: search.showIdle
                        spacing: 4
                        RowLayout {
                            width: parent.width
                            visible: search.recentCount > 0 || search.isLoadingRecents
                            MaterialIcon { name: "history"; size: 16; color: Theme.appColors.mutedText }
                            Text { text: "Недавние"; color: Theme.appColors.mutedText; font.bold: true; Layout.fillWidth: true }
                            Button {
                                objectName: "clearRecents"
                                visible: search.recentCount > 0
                                text: "Очистить"
                                flat: true
                                focusPolicy: Qt.NoFocus
                                onClicked: search.clearRecents()
                            }
                        }
                        ProgressBar { width: parent.width; indeterminate: true; visible: search.isLoadingRecents }
                        Repeater {
                            model: search.recents
                            delegate: SearchRow {
                                id: recentRow
                                objectName: "recentRow"
                                required property int index
                                required property string label
                                required property string query
                                required property bool isResult
                                required property bool selected
                                width: content.width
                                iconName: isResult ? "manage_search" : "history"
                                titleHtml: label
                                subtitleHtml: query
                                trailingIcon: "keyboard_return"
                                highlighted: selected
                                onClicked: search.applyRecent(index)
                                onHighlightedChanged: if (highlighted) modal.reveal(recentRow)
                            }
                        }
                        Text { text: "Навигация"; color: Theme.appColors.mutedText; font.bold: true; topPadding: 8 }
                        Text { text: "↑↓ — выбрать, Enter — открыть, Esc — закрыть"; color: Theme.appColors.mutedText }
                        Text { text: "Tab — сменить область поиска"; color: Theme.appColors.mutedText }
                    }

                    // Results: suggestions, then the hits or the conversations.
                    Column {
                        width: parent.width
                        visible: !search.showIdle
                        spacing: 4
                        Repeater {
                            model: search.suggestions
                            // The row's own properties carry the roles: a role named like a
                            // button's property (icon) cannot be declared on the row itself.
                            delegate: SearchRow {
                                required property int index
                                required property var model
                                width: content.width
                                iconName: model.icon
                                titleHtml: model.labelHtml
                                subtitleHtml: model.subtitleHtml
                                onClicked: search.applySuggestion(index)
                            }
                        }
                        Text {
                            objectName: "cooldownText"
                            visible: search.cooldownText.length > 0
                            text: search.cooldownText
                            color: Theme.warning
                        }
                        ProgressBar { width: parent.width; indeterminate: true; visible: search.isLoading }
                        Repeater {
                            model: search.isLoading ? null : search.hits
                            delegate: SearchResultMessageCard {
                                id: hitCard
                                width: content.width
                                onClicked: hitIndex => search.openHit(hitIndex)
                                onSelectedChanged: if (selected) modal.reveal(hitCard)
                                Component.onCompleted: if (selected) modal.reveal(hitCard)
                            }
                        }
                        Button {
                            id: loadMoreButton
                            objectName: "loadMore"
                            visible: search.hasMore && !search.isLoading
                            enabled: !search.isLoadingMore
                            text: search.isLoadingMore ? "Loading..." : "Показать ещё"
                            highlighted: search.loadMoreSelected
                            focusPolicy: Qt.NoFocus
                            onClicked: search.loadMore()
                            onHighlightedChanged: if (highlighted) modal.reveal(loadMoreButton)
                        }
                        Repeater {
                            model: search.conversationRows
                            delegate: SearchRow {
                                id: conversationRow
                                required property int index
                                required property string label
                                required property string subtitle
                                required property bool isDirect
                                required property bool isCurrent
                                required property bool selected
                                width: content.width
                                iconName: isDirect ? "person" : "tag"
                                titleHtml: label
                                subtitleHtml: subtitle
                                trailingText: isCurrent ? "Текущий" : ""
                                highlighted: selected
                                onClicked: search.openConversationRow(index)
                                onHighlightedChanged: if (highlighted) modal.reveal(conversationRow)
                            }
                        }
                        // Nothing found.
                        Column {
                            objectName: "searchEmptyState"
                            visible: search.emptyTitle.length > 0
                            width: parent.width
                            topPadding: 24
                            spacing: 4
                            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "search_off"; size: 40; color: Theme.appColors.mutedText }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: search.emptyTitle; color: Theme.scheme.onSurface; font.bold: true }
                            Repeater {
                                model: search.emptyHints
                                delegate: Text {
                                    required property string modelData
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: "• " + modelData
                                    color: Theme.appColors.mutedText
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    FromUserPickerDialog {
        id: picker
        host: modal.host
        onPicked: value => {
            search.setAuthorFromPicker(value)
            queryField.forceActiveFocus()
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The "Приглашения" tab of a space's members page: the default link, the space's allow-links
// switch for managers, and the custom links (table from 760 wide, stacked rows below). The rules
// are InviteLinksTabModel's; colours that mark a state are the theme's accent, warning and muted.
Item {
    id: tab
    objectName: "inviteLinksTab"

    property string spaceId: ""

    InviteLinksTabModel { id: links; spaceId: tab.spaceId }

    function statusColor(role) {
        return role === "warning" ? Theme.warning : role === "muted" ? Theme.scheme.onSurfaceVariant : Theme.accent
    }

    InvitePeopleDialog { id: emailDialog; spaceId: tab.spaceId }
    InviteLinkDialog { id: linkDialog; spaceId: tab.spaceId }

    Dialog {
        id: question
        objectName: "inviteQuestion"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(440, parent.width - 32)
        property string body: ""
        property string confirmText: ""
        // What a yes does: "allowOff", "recreate", "rules" or "revoke".
        property string action: ""
        property string linkId: ""
        ColumnLayout {
            anchors.fill: parent
            AppText { text: question.body; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "inviteQuestionConfirm"; text: question.confirmText; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: {
            if (action === "allowOff") links.setAllowInviteLinks(false)
            else if (action === "recreate") links.recreateDefault()
            else if (action === "rules") links.saveDefaultRules(rulesDialog.approval, rulesDialog.chosen)
            else if (action === "revoke") links.revoke(linkId)
        }
        function ask(title: string, body: string, confirmText: string, action: string, linkId: string) {
            question.title = title
            question.body = body
            question.confirmText = confirmText
            question.action = action
            question.linkId = linkId
            question.open()
        }
    }

    Dialog {
        id: rulesDialog
        objectName: "defaultLinkRulesDialog"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(568, parent.width - 32)
        title: "Настройки основной ссылки"
        property bool approval: true
        property var chosen: []
        readonly property var currentTagIds: links.defaultTagIds
        function openFor() {
            approval = links.defaultRequiresApproval
            chosen = currentTagIds.slice()
            open()
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            AppText { text: "Режим входа"; textStyle: Theme.labelMedium }
            RowLayout {
                Button { text: "По заявке"; checkable: true; checked: rulesDialog.approval; onClicked: rulesDialog.approval = true }
                Button { objectName: "directJoinChoice"; text: "Сразу"; checkable: true; checked: !rulesDialog.approval; onClicked: rulesDialog.approval = false }
            }
            AppText {
                text: rulesDialog.approval ? "Новые участники попадут в заявки." : "Новые участники будут добавляться без проверки."
                textStyle: Theme.bodySmall
            }
            AppText { text: "Теги для новых участников"; textStyle: Theme.labelMedium }
            AppText { visible: links.tagChoices.length === 0; text: "В этом пространстве пока нет тегов." }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: links.tagChoices
                    Button {
                        required property var modelData
                        text: modelData.name
                        checkable: true
                        checked: rulesDialog.chosen.indexOf(modelData.id) >= 0
                        onToggled: {
                            const next = rulesDialog.chosen.filter(id => id !== modelData.id)
                            if (checked) next.push(modelData.id)
                            rulesDialog.chosen = next
                        }
                    }
                }
            }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "saveRulesButton"; text: "Сохранить"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: {
            if (links.defaultRequiresApproval && !rulesDialog.approval)
                question.ask("Включить свободный вход?", "Любой с этой ссылкой сможет вступить без проверки администратора.",
                             "Включить", "rules", "")
            else
                links.saveDefaultRules(rulesDialog.approval, rulesDialog.chosen)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: page.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: page
            width: Math.min(880, tab.width - 32)
            x: (tab.width - width) / 2
            y: 16
            spacing: 12

            GridLayout {
                columns: page.width >= 620 ? 2 : 1
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    AppText { text: "Приглашения"; textStyle: Theme.bodyLarge; font.bold: true }
                    AppText {
                        text: "Скопируйте основную ссылку или создайте отдельную под конкретный сценарий."
                        color: Theme.scheme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                Flow {
                    spacing: 8
                    AuthButton { objectName: "emailInviteButton"; text: "Пригласить по email"; isPrimary: false; onClicked: emailDialog.open() }
                    AuthButton {
                        objectName: "newLinkButton"
                        text: "Новая ссылка"
                        isPrimary: false
                        hasAction: links.allowInviteLinks
                        onClicked: linkDialog.open()
                    }
                }
            }

            RowLayout {
                visible: links.canManage
                Layout.fillWidth: true
                MaterialIcon { name: links.allowInviteLinks ? "link" : "link_off" }
                AppText {
                    text: links.allowInviteLinks ? "Ссылки-приглашения включены" : "Ссылки-приглашения выключены"
                    Layout.fillWidth: true
                }
                AppSwitch {
                    objectName: "allowLinksSwitch"
                    checked: links.allowInviteLinks
                    enabled: !links.switchingAllow
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => links.allowInviteLinks)
                        if (wanted)
                            links.setAllowInviteLinks(true)
                        else
                            question.ask("Выключить ссылки?", "Все активные ссылки станут недоступны, а ожидающие заявки будут отклонены.",
                                         "Выключить", "allowOff", "")
                    }
                }
            }

            Rectangle {
                visible: !links.allowInviteLinks
                Layout.fillWidth: true
                implicitHeight: infoText.implicitHeight + 20
                radius: 6
                color: Theme.scheme.surfaceContainerHighest
                AppText {
                    id: infoText
                    anchors.fill: parent
                    anchors.margins: 10
                    text: "Ссылки-приглашения выключены для этого пространства. Email-приглашения доступны."
                    wrapMode: Text.WordWrap
                }
            }

            Rectangle {
                objectName: "inviteActionError"
                visible: links.actionError.length > 0
                Layout.fillWidth: true
                implicitHeight: actionErrorText.implicitHeight + 20
                radius: 6
                color: Qt.alpha(Theme.danger, 0.08)
                AppText { id: actionErrorText; anchors.fill: parent; anchors.margins: 10; text: links.actionError; color: Theme.danger; wrapMode: Text.WordWrap }
            }

            Repeater {
                model: links.showsSkeleton ? 3 : 0
                Rectangle {
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: 64
                    radius: 8
                    color: "transparent"
                    border.color: Theme.scheme.outline
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        spacing: 8
                        Rectangle { width: (parent.parent.width - 24) * 0.42; height: 12; radius: 4; color: Theme.scheme.surfaceContainerHighest }
                        Rectangle { width: (parent.parent.width - 24) * 0.68; height: 10; radius: 4; color: Theme.scheme.surfaceContainerHighest }
                    }
                }
            }

            ColumnLayout {
                visible: links.loadError.length > 0
                Layout.alignment: Qt.AlignHCenter
                MaterialIcon { name: "error_outline"; color: Theme.danger; Layout.alignment: Qt.AlignHCenter }
                AppText { text: links.loadError; Layout.alignment: Qt.AlignHCenter }
                AuthButton { text: "Повторить"; isPrimary: false; onClicked: links.retry() }
            }

            ProgressBar { visible: links.loadingOverList; indeterminate: true; Layout.fillWidth: true }
            AppText { visible: links.listError.length > 0; text: links.listError; color: Theme.danger }

            // The default link.
            Rectangle {
                objectName: "defaultLinkPanel"
                visible: !links.showsSkeleton && links.loadError.length === 0
                Layout.fillWidth: true
                implicitHeight: defaultColumn.implicitHeight + 32
                radius: 8
                color: "transparent"
                border.color: Theme.scheme.outline
                ColumnLayout {
                    id: defaultColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        AppText { text: "Основная ссылка"; font.bold: true; Layout.fillWidth: true }
                        InviteStatusPill {
                            visible: links.hasDefault
                            text: links.defaultStatusLabel
                            tint: tab.statusColor(links.defaultStatusRole)
                        }
                    }
                    AppText {
                        text: links.hasDefault ? "Постоянная ссылка для обычных приглашений в пространство."
                                               : "Создаётся по действию и по умолчанию отправляет людей в заявки."
                        color: Theme.scheme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                    AuthButton {
                        objectName: "createDefaultLinkButton"
                        visible: !links.hasDefault
                        text: "Создать и скопировать"
                        iconName: "content_copy"
                        isLoading: links.isGenerating
                        hasAction: links.canCreateDefault
                        Layout.alignment: Qt.AlignRight
                        onClicked: links.createAndCopyDefault()
                    }
                    GridLayout {
                        visible: links.hasDefault
                        columns: page.width >= 560 ? 3 : 2
                        Layout.fillWidth: true
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.columnSpan: page.width >= 560 ? 1 : 2
                            implicitHeight: 40
                            radius: 6
                            color: "transparent"
                            border.color: Theme.scheme.outline
                            AppText {
                                objectName: "defaultLinkUrl"
                                anchors.fill: parent
                                anchors.margins: 10
                                verticalAlignment: Text.AlignVCenter
                                text: links.defaultUrl.length > 0 ? links.defaultUrl : "URL пока не пришёл от сервера"
                                color: links.defaultUrl.length > 0 ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                                font.family: Theme.monoFamily
                                elide: Text.ElideRight
                                ToolTip.visible: urlHover.hovered && links.defaultUrl.length > 0
                                ToolTip.text: links.defaultUrl
                                HoverHandler { id: urlHover }
                            }
                        }
                        AuthButton {
                            objectName: "copyDefaultLinkButton"
                            text: "Скопировать"
                            iconName: "content_copy"
                            hasAction: links.canCopyDefault
                            Layout.fillWidth: page.width < 560
                            onClicked: links.copy(links.defaultUrl, "")
                        }
                        IconButton {
                            objectName: "defaultLinkMenuButton"
                            iconName: "more_vert"
                            tip: "Действия основной ссылки"
                            enabled: links.canCopyDefault || links.canRecreateDefault
                            iconColor: enabled ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                            onClicked: defaultMenu.popup()
                            AppMenu {
                                id: defaultMenu
                                AppMenuItem { text: "Поделиться"; iconName: "share"; enabled: links.canCopyDefault; onTriggered: links.share(links.defaultUrl) }
                                AppMenuItem {
                                    text: "Пересоздать"
                                    iconName: "refresh"
                                    enabled: links.canRecreateDefault
                                    onTriggered: question.ask("Пересоздать основную ссылку?",
                                                              "Старая ссылка перестанет работать, ожидающие заявки по ней будут отклонены. Новая ссылка будет создана и скопирована.",
                                                              "Пересоздать", "recreate", "")
                                }
                            }
                        }
                    }
                    RowLayout {
                        visible: links.hasDefault
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            AppText { text: "Вход по ссылке" }
                            AppText {
                                text: links.defaultActive ? "Ссылка принимает новых участников" : "Ссылка временно выключена"
                                textStyle: Theme.bodySmall
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                        AppSwitch {
                            objectName: "defaultLinkSwitch"
                            checked: links.defaultActive
                            enabled: links.canToggleDefault
                            onToggled: {
                                const wanted = checked
                                checked = Qt.binding(() => links.defaultActive)
                                links.setDefaultEnabled(wanted)
                            }
                        }
                    }
                    Rectangle { visible: links.hasDefault; Layout.fillWidth: true; implicitHeight: 1; color: Theme.components.hairline }
                    RowLayout {
                        visible: links.hasDefault
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            AppText { text: "Правила" }
                            AppText { text: links.defaultRules; textStyle: Theme.bodySmall; color: Theme.scheme.onSurfaceVariant }
                        }
                        AuthTextButton { objectName: "editRulesButton"; text: "Изменить"; enabled: links.canEditDefault; onClicked: rulesDialog.openFor() }
                    }
                }
            }

            InviteCustomLinks {
                visible: !links.showsSkeleton && links.loadError.length === 0
                Layout.fillWidth: true
                model: links
                tableForm: page.width >= 760
                onRevokeRequested: linkId => question.ask("Отозвать ссылку?",
                    "Новые участники больше не смогут использовать её. Уже вступившие участники останутся в пространстве.",
                    "Отозвать", "revoke", linkId)
                onCreateRequested: linkDialog.open()
            }
        }
    }
}

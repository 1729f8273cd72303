pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Новая ссылка": a custom link with its own lifetime, approval, use limit and tags; once made, the
// link is copied and shown in place of the form.
Dialog {
    id: dialog
    objectName: "inviteLinkDialog"
    property string spaceId: ""
    modal: true
    // Over the whole window, not the tab: beside the tags panel the tab is too narrow for the form.
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(608, parent ? parent.width - 32 : 608)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    title: "Новая ссылка"
    closePolicy: form.busy ? Popup.NoAutoClose : Popup.CloseOnEscape

    InviteLinkFormModel { id: form; spaceId: dialog.spaceId }

    // A Flickable has no size of its own: without the form's height the dialog shrank to its title
    // and buttons and hid the form.
    Flickable {
        anchors.fill: parent
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        ColumnLayout {
            id: body
            width: parent.width
            spacing: 12

            ColumnLayout {
                visible: form.generatedUrl.length === 0
                Layout.fillWidth: true
                spacing: 12
                AuthTextField {
                    objectName: "linkLabelField"
                    label: "Название ссылки"
                    hint: "Например, Команда дизайнеров"
                    Layout.fillWidth: true
                    Component.onCompleted: field.maximumLength = 64
                    onTextChanged: form.label = text
                }
                AppText { text: "Срок действия"; textStyle: Theme.labelMedium }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [{ label: "1 день", minutes: 1440 }, { label: "7 дней", minutes: 10080 },
                                { label: "30 дней", minutes: 43200 }, { label: "Без срока", minutes: 0 }]
                        Button {
                            required property var modelData
                            text: modelData.label
                            checkable: true
                            checked: !form.customTtl && form.ttlMinutes === modelData.minutes
                            onClicked: form.chooseTtl(modelData.minutes)
                        }
                    }
                    Button {
                        objectName: "customTtlChoice"
                        text: "Свой срок"
                        checkable: true
                        checked: form.customTtl
                        onClicked: form.chooseCustomTtl()
                    }
                }
                AuthTextField {
                    visible: form.customTtl
                    label: "Срок в минутах"
                    hint: "Например, 10080"
                    text: form.customTtlText
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                    onTextChanged: form.customTtlText = text
                }
                AppSwitch {
                    objectName: "approvalSwitch"
                    text: "Требовать подтверждение администратора"
                    checked: form.requireApproval
                    onToggled: form.requireApproval = checked
                }
                AppText { text: "Новые участники попадут в заявки"; textStyle: Theme.bodySmall; color: Theme.scheme.onSurfaceVariant }
                AppSwitch {
                    text: "Ограничить количество использований"
                    checked: form.limitUses
                    onToggled: form.limitUses = checked
                }
                AuthTextField {
                    visible: form.limitUses
                    label: "Лимит использований"
                    hint: "Например, 10"
                    text: form.limitText
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                    onTextChanged: form.limitText = text
                }
                AppText { text: "Теги доступа"; textStyle: Theme.labelMedium }
                AppText { text: "Теги определяют доступ после вступления."; textStyle: Theme.bodySmall }
                AppText { visible: tagRepeater.count === 0; text: "Создать ссылку можно без тегов." }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        id: tagRepeater
                        model: form.tagChoices
                        Button {
                            required property var modelData
                            objectName: "tagChoice_" + modelData.name
                            text: modelData.name
                            checkable: true
                            checked: form.selectedTagIds.indexOf(modelData.id) >= 0
                            onToggled: form.setTagChosen(modelData.id, checked)
                        }
                    }
                }
                ErrorMessageBanner { visible: form.errorText.length > 0; message: form.errorText; Layout.fillWidth: true }
                AuthButton {
                    objectName: "createLinkButton"
                    text: "Создать ссылку"
                    iconName: "add_link"
                    isLoading: form.busy
                    Layout.alignment: Qt.AlignRight
                    onClicked: form.create()
                }
            }

            ColumnLayout {
                visible: form.generatedUrl.length > 0
                Layout.fillWidth: true
                spacing: 16
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: doneRow.implicitHeight + 24
                    radius: 8
                    color: Qt.alpha(Theme.accent, 0.1)
                    RowLayout {
                        id: doneRow
                        anchors.fill: parent
                        anchors.margins: 12
                        MaterialIcon { name: "check_circle"; color: Theme.accent }
                        AppText {
                            text: "Ссылка создана и скопирована. Её можно будет скопировать снова из списка."
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                }
                TextEdit {
                    objectName: "generatedLinkUrl"
                    text: form.generatedUrl
                    readOnly: true
                    selectByMouse: true
                    font.family: Theme.monoFamily
                    color: Theme.scheme.onSurface
                    wrapMode: TextEdit.WrapAnywhere
                    Layout.fillWidth: true
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    AuthButton { text: "Поделиться"; isPrimary: false; iconName: "share"; onClicked: form.copyGenerated() }
                    AuthButton { text: "Скопировать"; iconName: "content_copy"; onClicked: form.copyGenerated() }
                }
            }
        }
    }
    footer: AppDialogButtonBox {
        Button { text: "Закрыть"; enabled: !form.busy; DialogButtonBox.buttonRole: Dialog.RejectRole }
    }
}

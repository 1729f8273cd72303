pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Звуки звонка": a space's own sounds with their processing state, for those who may manage them.
// The page's holder lives as long as the page; adding and editing open the sound editor page.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property bool canManage: false

    background: Rectangle { color: Theme.components.pageBackground }

    SoundboardManagementProvider {
        id: holder
        spaceId: page.spaceId
        canManage: page.canManage
        onActionFinished: (ok, message) => { if (page.pageId === 0 || Navigator.isShown(page.pageId)) SnackBar.show(message, 4000) }
        onNotice: text => { if (page.pageId === 0 || Navigator.isShown(page.pageId)) SnackBar.show(text, 4000) }
        // A sound that could not be sent: the editor comes back with what the user gave it.
        onEditorReopenRequested: (soundId, reupload, draft, error) => {
            if (page.pageId === 0 || Navigator.isShown(page.pageId))
                page.openEditor(soundId, reupload, draft, error)
        }
    }
    Component.onCompleted: holder.reload()

    function openEditor(soundId, reupload, draft, initialError) {
        Navigator.push("SoundEditorScreen", { provider: holder, soundId: soundId, reupload: reupload === true,
                                              draft: draft || ({}), initialError: initialError || "" })
    }

    header: AppBar {
        title: "Звуки звонка"
        IconButton {
            objectName: "soundboardRefresh"
            iconName: "refresh"
            tip: "Обновить"
            enabled: holder.status !== "loading"
            onClicked: holder.reload()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        visible: holder.status === "ready" || holder.status === "empty"

        Rectangle {
            objectName: "soundboardQuota"
            visible: holder.hasQuota
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: holder.limitReached ? Qt.alpha(Theme.scheme.error, 0.12) : "transparent"
            border.color: holder.limitReached ? Theme.scheme.error : Theme.components.cardBorder
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                MaterialIcon { name: holder.limitReached ? "info" : "library_music" }
                AppText { Layout.fillWidth: true; text: holder.quotaText }
                AppText { visible: holder.limitReached; text: "Достигнут лимит звуков"; color: Theme.scheme.error }
            }
        }
        RowLayout {
            objectName: "soundboardUploadBanner"
            visible: holder.uploadStageLabel.length > 0
            Layout.fillWidth: true
            spacing: 8
            Accessible.role: Accessible.AlertMessage
            Accessible.name: holder.uploadStageLabel
            BusySpinner { implicitWidth: 16; implicitHeight: 16; running: parent.visible }
            AppText { text: holder.uploadStageLabel }
            AppText { visible: holder.uploadProgress > 0; text: Math.round(holder.uploadProgress * 100) + "%" }
        }
        RowLayout {
            visible: holder.errorMessage.length > 0
            Layout.fillWidth: true
            MaterialIcon { name: "error_outline"; color: Theme.scheme.error }
            AppText {
                objectName: "soundboardInlineError"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.scheme.error
                text: holder.errorMessage
            }
        }
        ListView {
            id: list
            objectName: "soundboardSoundList"
            visible: holder.status === "ready"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            clip: true
            model: holder.sounds
            delegate: Rectangle {
                id: row
                required property string soundId
                required property string name
                required property string emoji
                required property string status
                required property string reason
                // Re-read whenever the set of running deletions changes.
                readonly property bool deleting: holder.deletingSoundIds, holder.isDeleting(soundId)
                objectName: "soundRow_" + soundId
                width: ListView.view.width
                implicitHeight: 56
                radius: 8
                color: "transparent"
                border.color: Theme.components.cardBorder
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    spacing: 12
                    AppText {
                        text: row.emoji
                        textFormat: Text.PlainText
                        font.pixelSize: 24
                        Accessible.name: "Эмодзи звука " + row.name
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        AppText { Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText; text: row.name }
                        AppText {
                            objectName: "soundStatus"
                            textStyle: Theme.bodySmall
                            textFormat: Text.PlainText
                            color: row.status === "failed" ? Theme.scheme.error : Theme.appColors.mutedText
                            text: row.reason
                        }
                    }
                    BusySpinner {
                        visible: row.deleting || row.status === "pending"
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    IconButton {
                        objectName: "soundPreview"
                        visible: !row.deleting && row.status === "ready"
                        enabled: !holder.isSaving
                        iconName: holder.previewingSoundId === row.soundId ? "stop" : "play_arrow"
                        tip: "Прослушать"
                        onClicked: holder.togglePreview(row.soundId)
                    }
                    IconButton {
                        objectName: "soundReupload"
                        visible: !row.deleting && row.status === "failed"
                        enabled: !holder.isSaving
                        iconName: "upload_file"
                        tip: "Загрузить заново"
                        onClicked: page.openEditor(row.soundId, true)
                    }
                    IconButton {
                        objectName: "soundEdit"
                        visible: !row.deleting && row.status === "ready"
                        enabled: !holder.isSaving
                        iconName: "edit"
                        tip: "Редактировать"
                        onClicked: page.openEditor(row.soundId)
                    }
                    IconButton {
                        objectName: "soundDelete"
                        visible: !row.deleting
                        enabled: !holder.isSaving
                        iconName: "delete"
                        iconColor: Theme.scheme.error
                        tip: "Удалить"
                        onClicked: { confirmDelete.soundId = row.soundId; confirmDelete.open() }
                    }
                }
            }
        }
        ColumnLayout {
            objectName: "soundboardEmpty"
            visible: holder.status === "empty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            // A layout none of whose items fills the width keeps to its own narrow width, at the left.
            Item { Layout.fillHeight: true; Layout.fillWidth: true }
            MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "music_note"; size: 40 }
            AppText { Layout.alignment: Qt.AlignHCenter; textStyle: Theme.labelLarge; text: "Звуков пока нет" }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                color: Theme.appColors.mutedText
                text: holder.limitReached ? "Достигнут лимит звуков для этого пространства." : "Добавьте первый звук для звонков пространства."
            }
            AuthButton {
                objectName: "soundboardAddFirst"
                Layout.alignment: Qt.AlignHCenter
                visible: holder.canAdd
                iconName: "add"
                text: "Добавить звук"
                onClicked: page.openEditor("")
            }
            Item { Layout.fillHeight: true }
        }
    }

    BusySpinner {
        anchors.centerIn: parent
        visible: holder.status === "loading"
        running: visible
    }

    ColumnLayout {
        objectName: "soundboardCentered"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: holder.status === "error" || holder.status === "unavailable" || holder.status === "forbidden"
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            size: 40
            name: holder.status === "forbidden" ? "lock" : holder.status === "unavailable" ? "music_off" : "error_outline"
        }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            textStyle: Theme.labelLarge
            text: holder.status === "forbidden" ? "Нет прав" : holder.status === "unavailable" ? "Soundboard недоступен" : "Не удалось загрузить звуки"
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.appColors.mutedText
            text: holder.status === "forbidden" ? "Управлять звуками звонка могут только администраторы пространства."
                : holder.status === "unavailable" ? "Настройки звуков сейчас недоступны."
                : (holder.errorMessage.length > 0 ? holder.errorMessage : "Попробуйте ещё раз.")
        }
        AuthButton {
            Layout.alignment: Qt.AlignHCenter
            visible: holder.status === "error"
            isPrimary: false
            iconName: "refresh"
            text: "Повторить"
            onClicked: holder.reload()
        }
    }

    RoundButton {
        id: addButton
        objectName: "soundboardAdd"
        visible: holder.canManage && (holder.status === "ready" || holder.status === "empty")
        enabled: holder.canAdd
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 56
        height: 56
        onClicked: page.openEditor("")
        contentItem: MaterialIcon { name: "add"; color: Theme.onAccent }
        background: Rectangle { radius: 28; color: parent.enabled ? Theme.accent : Theme.appColors.inactiveFill }
        PlainToolTip {
            visible: addButton.hovered
            text: holder.limitReached ? "Достигнут лимит звуков" : "Добавить звук"
        }
    }

    Dialog {
        id: confirmDelete
        objectName: "soundboardDeleteDialog"
        property string soundId
        anchors.centerIn: parent
        // A fixed width: the wrapped question would otherwise size the dialog from its own width.
        width: Math.min(420, page.width - 32)
        modal: true
        title: "Удалить звук?"
        contentItem: AppText { text: "Звук исчезнет из звонков этого пространства."; wrapMode: Text.Wrap }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            AuthButton { isPrimary: false; text: "Отмена"; onClicked: confirmDelete.reject() }
            AuthButton { objectName: "soundboardDeleteConfirm"; text: "Удалить"; onClicked: confirmDelete.accept() }
        }
        onAccepted: holder.remove(soundId)
    }
}

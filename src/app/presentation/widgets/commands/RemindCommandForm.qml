pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Создать напоминание": for oneself or a member found by the search, the text, and when (in a
// number of minutes, hours or days, or at a clock time). The rules are RemindCommandFormModel's.
CommandFormShell {
    id: root

    property bool hasAttachments: false
    property string spaceId
    // The composer's message list (the member search runs there).
    property QtObject messages: null

    title: "Создать напоминание"
    iconName: "notifications_active"
    form: remind

    RemindCommandFormModel {
        id: remind
        hasAttachments: root.hasAttachments
        spaceId: root.spaceId
        messages: root.messages
    }

    AttachmentCommandWarning { width: parent.width; shown: remind.hasAttachments }

    CommandChoice {
        labels: ["Мне", "Участнику"]
        keys: ["remind-target-me", "remind-target-user"]
        current: remind.target === RemindCommandFormModel.User ? 1 : 0
        onChosen: index => remind.target = index === 1 ? RemindCommandFormModel.User : RemindCommandFormModel.Me
    }

    AuthTextField {
        id: member
        objectName: "remind-user-field"
        visible: remind.target === RemindCommandFormModel.User
        width: parent.width
        label: "Участник"
        hint: "@username"
        prefixIcon: "alternate_email"
        text: remind.memberQuery
        Connections {
            target: member.field
            function onTextEdited() { remind.memberQuery = member.text }
        }
    }

    MentionTargetResults {
        visible: remind.target === RemindCommandFormModel.User
        width: parent.width
        searching: remind.memberSearching
        rows: remind.memberResults
        onPicked: index => remind.selectMember(index)
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        AppText {
            text: "Текст"
            textStyle: Theme.bodyLarge
            font.weight: Font.Bold
        }
        TextArea {
            id: reminderText
            objectName: "remind-text-field"
            Layout.fillWidth: true
            // One to three lines; longer texts scroll inside.
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 48), 3 * font.pixelSize * 1.4 + topPadding + bottomPadding)
            placeholderText: "Например, проверить билд"
            placeholderTextColor: Theme.components.inputHint
            color: Theme.scheme.onSurface
            selectionColor: Theme.scheme.primary
            font.pixelSize: Theme.sp(14)
            wrapMode: TextEdit.Wrap
            clip: true
            leftPadding: 16
            rightPadding: 16
            topPadding: 12
            bottomPadding: 12
            onTextChanged: remind.text = text
            // Tab moves on instead of writing a tab.
            KeyNavigation.priority: KeyNavigation.BeforeItem
            KeyNavigation.tab: relative.visible ? amountField.field : timeField.field
            background: Rectangle {
                radius: 8
                color: Theme.scheme.surface
                border.width: reminderText.activeFocus ? 2 : 1
                border.color: reminderText.activeFocus ? Theme.accent : Theme.components.inputBorder
            }
        }
    }

    CommandChoice {
        labels: ["Через", "Время"]
        keys: ["remind-time-relative", "remind-time-at"]
        current: remind.timeMode === RemindCommandFormModel.At ? 1 : 0
        onChosen: index => remind.timeMode = index === 1 ? RemindCommandFormModel.At : RemindCommandFormModel.Relative
    }

    RowLayout {
        id: relative
        visible: remind.timeMode === RemindCommandFormModel.Relative
        width: parent.width
        spacing: 12
        AuthTextField {
            id: amountField
            objectName: "remind-amount-field"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            label: "Число"
            text: remind.amount
            inputMethodHints: Qt.ImhDigitsOnly
            Connections {
                target: amountField.field
                function onTextEdited() { remind.amount = amountField.text }
            }
        }
        ColumnLayout {
            Layout.preferredWidth: 160
            Layout.alignment: Qt.AlignTop
            spacing: 8
            AppText {
                text: "Единица"
                textStyle: Theme.bodyLarge
                font.weight: Font.Bold
            }
            ComboBox {
                objectName: "remind-unit-field"
                Layout.fillWidth: true
                implicitHeight: 44
                model: remind.unitLabels
                currentIndex: remind.unitIndex
                onActivated: index => remind.unitIndex = index
            }
        }
    }

    AuthTextField {
        id: timeField
        objectName: "remind-time-field"
        visible: remind.timeMode === RemindCommandFormModel.At
        width: parent.width
        label: "Время"
        hint: "14:00"
        text: remind.time
        Connections {
            target: timeField.field
            function onTextEdited() { remind.time = timeField.text }
        }
    }

    FormErrorText { width: parent.width; error: remind.error }
}

#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/message.h"
#include "presentation/providers/attachments/attachment_provider.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/commands/slash_command_form_result.h"
#include "presentation/widgets/composer/composer_attachments.h"
#include "presentation/widgets/composer/composer_mention_picker.h"
#include "presentation/widgets/composer/composer_slash_commands.h"
#include "presentation/widgets/composer/message_input_draft_controller.h"
#include "presentation/widgets/composer/message_input_formatting.h"
#include "presentation/widgets/composer/message_input_keys.h"
#include "presentation/widgets/composer/rich_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

Q_MOC_INCLUDE("presentation/widgets/image_editor/image_editor_model.h")
Q_MOC_INCLUDE("presentation/widgets/commands/slash_command_form_model.h")

namespace vintorra {

class ChatSettingsProvider;
class EventBus;
class FileUploadService;
class ImageEditorModel;
class CameraCapture;
class IntegrationBotsProvider;
class SpacesProvider;
class ConversationsProvider;
class MessagesProvider;
class RecordMemeUsageUseCase;
class SlashCommandFormModel;
class SnackBarService;
struct ContentItem;

// The placeholder of an empty field.
QString composerPlaceholder(bool editing, bool isThread, const std::optional<Conversation> &conversation);

// The composer at the foot of a message list: what the user writes (rich text, mentions, the reply
// or edit target) and what becomes of it (sent, saved as an edit, kept as a draft). It follows the
// list's conversation: leaving one saves its draft, entering one restores its draft. The view (the
// text field) reports every edit and caret move here and writes back only what `textReplaced` tells
// it, so an input method's composition is never disturbed by the composer.
//
// The pop-ups and the files live in collaborators the composer owns: the mention pop-up
// (ComposerMentionPicker), the slash commands (ComposerSlashCommands), the pending files and the
// image editor (ComposerAttachments); drafts go through MessageInputDraftController and what a send
// or an edit hands the list is built by MessageInputSendController.
class MessageComposerModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vintorra::RichTextEditingController *controller READ controller CONSTANT)
    // The message list written to; the registry's list when none is given.
    Q_PROPERTY(QObject *messages READ messagesObject WRITE setMessagesObject NOTIFY changed)
    Q_PROPERTY(bool isThread READ isThread WRITE setIsThread NOTIFY changed)
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(bool isReplying READ isReplying NOTIFY changed)
    Q_PROPERTY(QString replyAuthor READ replyAuthor NOTIFY changed)
    Q_PROPERTY(QString replyText READ replyText NOTIFY changed)
    Q_PROPERTY(bool isSending READ isSending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool counterVisible READ counterVisible NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    // 0 muted, 1 amber (fewer than 100 left), 2 red (over the limit)
    Q_PROPERTY(int counterTone READ counterTone NOTIFY changed)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY changed)
    Q_PROPERTY(bool showFormatting READ showFormatting WRITE setShowFormatting NOTIFY changed)
    Q_PROPERTY(int activeFormats READ activeFormats NOTIFY changed)
    // The emoji and media panel under the composer; opening it closes the formatting toolbar.
    Q_PROPERTY(bool showMediaPanel READ showMediaPanel WRITE setShowMediaPanel NOTIFY changed)
    // The memes the message carries (new ones, or the edited message's): {itemId, title, thumbnailUrl, isSticker}.
    Q_PROPERTY(QVariantList memeChips READ memeChips NOTIFY changed)
    // The edited message's files (none while writing a new one): {fileId, name, sizeText, icon, pictureUrl}.
    Q_PROPERTY(QVariantList editFileCards READ editFileCards NOTIFY changed)
    Q_PROPERTY(QString sendTooltip READ sendTooltip NOTIFY changed)
    Q_PROPERTY(QString keyboardHint READ keyboardHint NOTIFY changed)
    Q_PROPERTY(QString keyboardHintTooltip READ keyboardHintTooltip NOTIFY changed)
    Q_PROPERTY(bool mentionActive READ mentionActive NOTIFY mentionsChanged)
    Q_PROPERTY(bool mentionPopupVisible READ mentionPopupVisible NOTIFY mentionsChanged)
    Q_PROPERTY(bool mentionSearching READ mentionSearching NOTIFY mentionsChanged)
    Q_PROPERTY(int mentionHighlight READ mentionHighlight NOTIFY mentionsChanged)
    // Rows of {id, type, primary, secondary, avatarUrl, here}.
    Q_PROPERTY(QVariantList mentionSuggestions READ mentionSuggestions NOTIFY mentionsChanged)
    // The slash-command pop-up: shown while a command is typed (or the commands button opened it)
    // and no mention is; what it lists.
    Q_PROPERTY(bool slashPopupVisible READ slashPopupVisible NOTIFY slashChanged)
    Q_PROPERTY(vintorra::SlashCommandPickerModel *slashPicker READ slashPicker CONSTANT)
    // The files chosen for the next message (none while no conversation or no upload service).
    Q_PROPERTY(vintorra::AttachmentProvider *attachments READ attachments NOTIFY attachmentsChanged)

public:
    struct Bindings {
        MessagesProvider *messages = nullptr;
        ConversationsProvider *conversations = nullptr;
        ChatSettingsProvider *settings = nullptr;
        DraftService *drafts = nullptr;
        SnackBarService *snackBar = nullptr;
        FileUploadService *uploads = nullptr;
        EventBus *bus = nullptr;
        SpacesProvider *spaces = nullptr;
        RecordMemeUsageUseCase *recordMemeUsage = nullptr;
        IntegrationBotsProvider *bots = nullptr;
        CameraCapture *camera = nullptr;
    };
    // How long a send waits for attachments still being reserved: with text, without.
    static constexpr std::chrono::milliseconds kReservingWaitWithText{500};
    static constexpr std::chrono::milliseconds kReservingWaitWithoutText{2000};

    explicit MessageComposerModel(QObject *parent = nullptr);
    ~MessageComposerModel() override;

    void classBegin() override {}
    void componentComplete() override;
    // Tests hand the holders in; the view's model takes the missing ones from the registry.
    void bind(Bindings bindings);

    RichTextEditingController *controller() { return &m_controller; }
    QObject *messagesObject() const;
    void setMessagesObject(QObject *messages);
    bool isThread() const { return m_isThread; }
    void setIsThread(bool isThread);
    const QString &conversationId() const { return m_conversationId; }
    bool enabled() const;
    QString placeholder() const;
    bool isEditing() const { return m_editing.has_value(); }
    bool isReplying() const { return m_replyTo.has_value(); }
    QString replyAuthor() const;
    QString replyText() const;
    bool isSending() const { return m_isSending; }
    bool canSend() const;
    bool counterVisible() const;
    QString counterText() const;
    int counterTone() const;
    bool overLimit() const;
    bool showFormatting() const { return m_showFormatting; }
    void setShowFormatting(bool show);
    int activeFormats() const { return m_controller.activeFormats(); }
    bool showMediaPanel() const { return m_showMediaPanel; }
    void setShowMediaPanel(bool show);
    QVariantList memeChips() const;
    QVariantList editFileCards() const;
    const QList<MemeAttachment> &pendingMemes() const { return m_pendingMemes; }
    QString sendTooltip() const;
    QString keyboardHint() const;
    QString keyboardHintTooltip() const;
    bool mentionActive() const { return m_mentions.isActive(); }
    bool mentionPopupVisible() const;
    bool mentionSearching() const;
    int mentionHighlight() const;
    QVariantList mentionSuggestions() const;
    const QList<MentionDetail> &mentionDetails() const { return m_mentionDetails; }
    bool slashPopupVisible() const { return m_slash.isOpen() && !mentionActive(); }
    SlashCommandPickerModel *slashPicker() { return m_slash.picker(); }
    const MessageInputSlashController &slash() const { return m_slash.state(); }
    // The commands the pop-up lists: the loaded ones filtered by the query, one per trigger.
    QList<SlashCommand> slashCommands() const;
    const std::optional<Message> &editingMessage() const { return m_editing; }
    const std::optional<Message> &replyTarget() const { return m_replyTo; }
    // Where each recorded mention stands in the text, for drawing them.
    QList<std::pair<int, int>> mentionSpans() const;

    // --- from the view ------------------------------------------------------------------------
    // The field's text changed (typing, a paste, a cut); selection as the field reports it.
    Q_INVOKABLE void textEdited(const QString &text, int cursor, int selectionStart, int selectionEnd);
    Q_INVOKABLE void selectionMoved(int cursor, int selectionStart, int selectionEnd);
    // True when the key was the composer's; `composing`: an input method's preedit is open.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat, bool composing);
    Q_INVOKABLE void send();
    Q_INVOKABLE void applyFormat(const QString &open, const QString &close);
    Q_INVOKABLE void applyLinePrefix(const QString &prefix);
    Q_INVOKABLE void applyCodeBlock();
    Q_INVOKABLE void applyLink();
    Q_INVOKABLE void pickMention(int index);
    Q_INVOKABLE void highlightMention(int index);
    Q_INVOKABLE void closeMentions();
    // The commands button: the pop-up opens with every command (whatever the field holds), the
    // list is asked for again, the field takes the focus and the media panel closes.
    Q_INVOKABLE void openSlashCommands();
    // A row clicked or Enter/Tab: "/poll" and "/remind" ask the view for their forms
    // (`builtInCommandFormRequested`); any other command becomes the field's text with a space.
    Q_INVOKABLE void pickSlashCommand(int index);
    Q_INVOKABLE void highlightSlashCommand(int index);
    Q_INVOKABLE void closeSlash();
    // Asks the bots holder for this conversation's commands; without `force` only once per
    // conversation. A composer made by a view asks by itself once the view is complete.
    Q_INVOKABLE void prefetchSlashCommands(bool force = false);
    Q_INVOKABLE void startEdit(const QString &messageId);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void startReply(const QString &messageId);
    Q_INVOKABLE void cancelReply();
    // The user's newest own message, edited (ArrowUp in an empty field).
    Q_INVOKABLE void editLastMessage();
    // From the media panel: an emoji goes in at the caret (the panel stays open); a GIF or sticker
    // (by its id in the tab's holder) becomes a meme of the message, its use is recorded and the
    // panel closes.
    Q_INVOKABLE void insertEmoji(const QString &emoji);
    Q_INVOKABLE void pickMeme(QObject *memeProvider, const QString &itemId);
    void addMeme(const ContentItem &item);
    Q_INVOKABLE void removeMeme(const QString &itemId);
    // Drops a file from the message being edited; the edit then sends the files it keeps.
    Q_INVOKABLE void removeEditFile(const QString &fileId);

    // --- attachments ----------------------------------------------------------------------------
    AttachmentProvider *attachments() const { return m_attachments.provider(); }
    // Files from the picker, and files dropped on the chat column.
    Q_INVOKABLE void attachFiles(const QList<QUrl> &urls);
    // Asked before the file or media picker opens: false (with a notice) when the space's attachment
    // limit leaves no room, so no dialog opens for files that could not join.
    Q_INVOKABLE bool mayPickAttachments();
    // The attach menu's "Камера": whether there is a camera, and one photo taken with it, which joins
    // the message's files (the limits apply as for the pickers).
    Q_INVOKABLE bool cameraAvailable() const;
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void dropFiles(const QList<QUrl> &urls);
    // A picture (or files) from the clipboard; false when it holds neither, so the field pastes text.
    Q_INVOKABLE bool pasteFromClipboard();
    Q_INVOKABLE void retryAttachment(const QString &id);
    Q_INVOKABLE void removeAttachment(const QString &id);
    // Opens the image editor on a pending picture (not a GIF): its edited bytes when it has been
    // edited before, else its file. The editor's result replaces the picture's bytes, provided the
    // composer is still on the same conversation.
    Q_INVOKABLE void editAttachment(const QString &id);

    QCoro::Task<> sendNow();

    // --- built-in command forms ("/poll", "/remind") ---------------------------------------------
    // What a form opened now for `trigger` is told: {form: "poll", "remind" or "" for another
    // command, hasAttachments (files or memes wait to be sent), clearField (the field, leading white
    // space aside, starts with "/"), spaceId}.
    Q_INVOKABLE QVariantMap beginCommandForm(const QString &trigger);
    // A completed form's command goes out (see sendGeneratedCommand); an unfinished form sends nothing.
    Q_INVOKABLE void sendCommandForm(vintorra::SlashCommandFormModel *form, bool clearField);
    // The command, trimmed, as a new message of this conversation with its mentions and without the
    // waiting files and memes (they stay). Nothing for an empty command, while a send is under way or
    // while disabled; one over the length limit is refused with a notice. After a send the field and
    // the draft are emptied only with `clearField`; a failure shows "Ошибка: " and why.
    QCoro::Task<> sendGeneratedCommand(SlashCommandFormResult result, bool clearField);

Q_SIGNALS:
    void changed();
    void mentionsChanged();
    void slashChanged();
    // A built-in command was chosen: the view opens its form ({trigger, description, usageHint, isBuiltin}).
    void builtInCommandFormRequested(const QVariantMap &command);
    // The view puts this text and selection into the field.
    void textReplaced(const QString &text, int selectionStart, int selectionEnd);
    void focusRequested();
    void notice(const QString &text, bool isError);
    void attachmentsChanged();
    // The view shows the editor full screen until it is closed; it deletes itself then.
    void imageEditorRequested(vintorra::ImageEditorModel *editor);

private:
    void bindMessages(MessagesProvider *messages);
    void followBinding();
    void saveDraft();
    void restoreDraft();
    void resetComposition();
    void replaceTextInView();
    void takeBack(const MessageDraft &unsent, const QString &conversationId, quint64 generation);
    void showNotice(const QString &text, bool isError);
    QString currentSpaceId() const;
    QCoro::Task<bool> waitForReservations(bool hasText);
    EnterKeyBehavior enterBehavior() const;
    ComposerKeyContext keyContext(bool composing) const;
    int measuredLength() const;
    bool hasPendingFiles() const;

    RichTextEditingController m_controller;
    MessageInputFormattingActions m_formatting{m_controller};
    ComposerMentionPicker m_mentions;
    ComposerSlashCommands m_slash;
    ComposerAttachments m_attachments;
    MessageInputDraftController m_drafts;
    QPointer<MessagesProvider> m_messages;
    QPointer<ConversationsProvider> m_conversations;
    QPointer<ChatSettingsProvider> m_settings;
    QPointer<SnackBarService> m_snackBar;
    std::vector<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_messagesConnection;
    bool m_isThread = false;
    bool m_bound = false;

    QString m_conversationId;
    quint64 m_generation = 0;  // raised on every change of conversation
    std::optional<Message> m_editing;
    std::optional<Message> m_replyTo;
    QList<MentionDetail> m_mentionDetails;
    QList<MemeAttachment> m_pendingMemes;
    QList<FileAttachment> m_editFiles;
    QList<MemeAttachment> m_editMemes;
    bool m_attachmentsChanged = false;
    bool m_isSending = false;
    bool m_showFormatting = false;
    bool m_showMediaPanel = false;
    RecordMemeUsageUseCase *m_recordMemeUsage = nullptr;
};

} // namespace vintorra

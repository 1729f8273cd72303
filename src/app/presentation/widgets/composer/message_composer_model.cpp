/*
 * Holds what is being written in one conversation and turns view events into changes of it. Text
 * lives in m_controller: edits made by the user arrive through textEdited, while changes made here
 * are pushed back with replaceTextInView. The object starts with componentComplete, which binds
 * the services, and from then on followBinding swaps the whole composition whenever the message
 * list moves to another conversation. Replying, editing and drafts share the same fields, so the
 * order of saving, resetting and restoring matters throughout.
 */
#include "presentation/widgets/composer/message_composer_model.h"

#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "data/services/file_upload_service.h"
#include "domain/use_cases/memes/record_meme_usage_use_case.h"
#include "platform/camera_capture.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/memes/meme_provider.h"
#include "presentation/providers/messages/chat_settings_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/composer/composer_memes.h"
#include "presentation/widgets/composer/message_input_limits.h"
#include "presentation/widgets/composer/message_input_send_controller.h"
#include "presentation/widgets/image_editor/image_editor_model.h"
#include "presentation/widgets/messages/message_html_entities.h"

#include <algorithm>

namespace vintorra {

namespace {

// Gives null for a type that is not registered, which is why the services bound from here are
// checked before use or handed on as possibly null.
template <typename T>
T *fromRegistry() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

constexpr Millis kNoticeTime{4000};

} // namespace

// The cases are ordered by priority: editing beats a thread, and a thread beats the conversation's
// name. A name made only of spaces counts as no name. A channel called " general " gives "Написать
// в #general".
QString composerPlaceholder(bool editing, bool isThread, const std::optional<Conversation> &conversation) {
    if (editing) return QStringLiteral("Редактирование сообщения...");
    if (isThread || (conversation && conversation->type == ConversationType::thread)) return QStringLiteral("Ответить в треде...");
    if (!conversation || conversation->name.trimmed().isEmpty()) return QStringLiteral("Введите сообщение...");
    const QString name = conversation->name.trimmed();
    return conversation->isDirect ? QStringLiteral("Написать ") + name : QStringLiteral("Написать в #") + name;
}

// These connections join members that live as long as the composer, so they are made once.
// Connections to outside services are made in bind and bindMessages, where they can be replaced.
MessageComposerModel::MessageComposerModel(QObject *parent) : QObject(parent) {
    connect(&m_controller, &RichTextEditingController::changed, this, &MessageComposerModel::changed);
    connect(&m_mentions, &ComposerMentionPicker::changed, this, &MessageComposerModel::mentionsChanged);
    // A mention being typed hides the slash pop-up.
    connect(this, &MessageComposerModel::mentionsChanged, this, &MessageComposerModel::slashChanged);
    connect(&m_slash, &ComposerSlashCommands::changed, this, &MessageComposerModel::slashChanged);
    connect(&m_attachments, &ComposerAttachments::changed, this, &MessageComposerModel::changed);
    connect(&m_attachments, &ComposerAttachments::providerChanged, this, &MessageComposerModel::attachmentsChanged);
    connect(&m_attachments, &ComposerAttachments::notice, this, [this](const QString &text) { showNotice(text, true); });
    connect(&m_attachments, &ComposerAttachments::imageEditorRequested, this, &MessageComposerModel::imageEditorRequested);
}

MessageComposerModel::~MessageComposerModel() {
    // A composer that goes away (the panel closes, the window shuts) keeps what was typed.
    saveDraft();
}

void MessageComposerModel::componentComplete() {
    Bindings b;
    // A list given through setMessagesObject before completion wins over the registered one.
    b.messages = m_messages ? m_messages.data() : fromRegistry<MessagesProvider>();
    b.conversations = fromRegistry<ConversationsProvider>();
    b.settings = fromRegistry<ChatSettingsProvider>();
    b.drafts = fromRegistry<DraftService>();
    b.snackBar = fromRegistry<SnackBarService>();
    b.uploads = fromRegistry<FileUploadService>();
    b.bus = fromRegistry<EventBus>();
    b.spaces = fromRegistry<SpacesProvider>();
    b.recordMemeUsage = fromRegistry<RecordMemeUsageUseCase>();
    b.bots = fromRegistry<IntegrationBotsProvider>();
    b.camera = fromRegistry<CameraCapture>();
    bind(b);
    // The commands are asked for once the view has been set up and drawn, not while it is made.
    QMetaObject::invokeMethod(this, [this] { prefetchSlashCommands(); }, Qt::QueuedConnection);
}

// May be called again with other services. The messages list is bound after the rest, because
// followBinding, which it runs, already uses the drafts, slash commands and attachments.
void MessageComposerModel::bind(Bindings b) {
    // Without this a second bind to the same services would deliver each of their signals twice.
    for (const auto &c : m_connections) disconnect(c);
    m_connections.clear();
    m_conversations = b.conversations;
    m_settings = b.settings;
    m_snackBar = b.snackBar;
    m_recordMemeUsage = b.recordMemeUsage;
    m_drafts.bind(b.drafts);
    m_slash.bind(b.bots);
    // The space is passed as a function, so it is looked up when needed and not frozen at the
    // moment of binding.
    m_attachments.bind({b.uploads, b.bus, b.spaces, [this] { return currentSpaceId(); }, b.camera});
    m_bound = true;
    if (m_conversations)
        m_connections.push_back(
            connect(m_conversations, &ConversationsProvider::selectedConversationChanged, this, &MessageComposerModel::changed));
    if (m_settings) m_connections.push_back(connect(m_settings, &ChatSettingsProvider::changed, this, &MessageComposerModel::changed));
    bindMessages(b.messages);
    // followBinding returns early when the conversation id has not changed, as when there is no
    // conversation at the start, and then no list of files has been made yet.
    if (!m_attachments.provider()) m_attachments.renew(m_conversationId);
}

void MessageComposerModel::bindMessages(MessagesProvider *messages) {
    // This connection is kept apart from m_connections so that the list can be swapped without
    // binding the other services again.
    disconnect(m_messagesConnection);
    m_messages = messages;
    m_mentions.bind(messages, [this] { return currentSpaceId(); });
    // The clock belongs to the list, so it has to be replaced or cleared together with it.
    m_attachments.setClock(messages ? &messages->clock() : nullptr);
    if (m_messages)
        m_messagesConnection = connect(m_messages, &MessagesProvider::bindingChanged, this, &MessageComposerModel::followBinding);
    // The new list may already show a conversation, in which case no bindingChanged would follow
    // to announce it.
    followBinding();
}

QObject *MessageComposerModel::messagesObject() const { return m_messages.data(); }

// An object of another type casts to null and is treated as no list at all.
void MessageComposerModel::setMessagesObject(QObject *messages) {
    auto *list = qobject_cast<MessagesProvider *>(messages);
    if (list == m_messages) return;
    // Before bind the pointer is only stored; componentComplete picks it up and connects it.
    if (m_bound) bindMessages(list);
    else m_messages = list;
    Q_EMIT changed();
}

void MessageComposerModel::setIsThread(bool isThread) {
    if (m_isThread == isThread) return;
    m_isThread = isThread;
    Q_EMIT changed();
}

// --- following the list's conversation ------------------------------------------------------------

void MessageComposerModel::followBinding() {
    const QString id = m_messages ? m_messages->currentConversationIdText() : QString();
    if (id == m_conversationId) return;
    // Has to run while m_conversationId and the text still belong to the conversation being left.
    // It also has to precede m_editing.reset(), or the text of an edited message would be stored
    // as that conversation's draft.
    saveDraft();
    resetComposition();
    m_editing.reset();
    m_replyTo.reset();
    m_conversationId = id;
    // A send that is still waiting compares this number to learn whether the composer has moved
    // on. Going from A to B and back to A restores the id but not the generation, so the late
    // result does not clear the newly restored field.
    ++m_generation;
    // Each conversation asks for its own commands, and has a list of files of its own: leaving one
    // cancels its uploads that were never sent.
    m_slash.restart(m_conversationId);
    m_attachments.renew(m_conversationId);
    restoreDraft();
    replaceTextInView();
    if (m_slash.isArmed()) prefetchSlashCommands();
    Q_EMIT changed();
    // Also refreshes the slash pop-up, since the constructor links mentionsChanged to
    // slashChanged.
    Q_EMIT mentionsChanged();
}

void MessageComposerModel::saveDraft() {
    // During an edit the field holds the edited message, and the real draft was already stored by
    // startEdit.
    if (m_editing) return;
    // The text is stored as markdown, the form restoreDraft loads, so formatting is not reduced to
    // plain text. Pending files are not part of the draft.
    m_drafts.save(m_conversationId, {m_controller.toMarkdown().trimmed(), m_mentionDetails, m_pendingMemes, m_replyTo});
}

// Expects resetComposition to have run: with no draft nothing is touched, and with an empty draft
// text the field is left as it is. When a draft exists, its reply replaces m_replyTo even if it is
// empty.
void MessageComposerModel::restoreDraft() {
    const std::optional<MessageDraft> draft = m_drafts.restore(m_conversationId);
    if (!draft) return;
    if (!draft->text.isEmpty()) m_controller.loadFromMarkdown(draft->text);
    m_mentionDetails = draft->mentionDetails;
    m_pendingMemes = draft->memeAttachments;
    m_replyTo = draft->replyContext;
}

// Leaves m_editing, m_replyTo and the pending files alone, because callers treat them differently:
// cancelEdit keeps the reply, while followBinding drops it. Callers also have to push the text to
// the view and emit changed afterwards.
void MessageComposerModel::resetComposition() {
    closeMentions();
    closeSlash();
    m_controller.clear();
    m_mentionDetails.clear();
    m_pendingMemes.clear();
    m_editFiles.clear();
    m_editMemes.clear();
    m_attachmentsChanged = false;
}

// The view keeps its own copy of the text, so a change made to the controller here has to be
// followed by this call. An invalid selection is sent as a caret at 0.
void MessageComposerModel::replaceTextInView() {
    const TextValue &v = m_controller.value();
    Q_EMIT textReplaced(v.text, v.isValid() ? v.start() : 0, v.isValid() ? v.end() : 0);
}

// --- attachments --------------------------------------------------------------------------------

void MessageComposerModel::attachFiles(const QList<QUrl> &urls) {
    // An edit takes no new files; the files of the edited message can only be removed, through
    // removeEditFile. The other ways of adding files check for an edit in the same way.
    if (!isEditing()) m_attachments.addFiles(urls, false);
}

bool MessageComposerModel::mayPickAttachments() { return !isEditing() && m_attachments.mayPick(); }

bool MessageComposerModel::cameraAvailable() const { return m_attachments.hasCamera(); }

void MessageComposerModel::takePhoto() {
    if (!isEditing()) spawn(m_attachments.takePhoto(), "composer camera photo");
}

void MessageComposerModel::dropFiles(const QList<QUrl> &urls) {
    if (!isEditing()) m_attachments.addFiles(urls, true);
}

bool MessageComposerModel::pasteFromClipboard() { return !isEditing() && m_attachments.paste(); }

// Retrying and removing stay possible during an edit, since they act on the pending files of the
// message set aside and not on the edited one.
void MessageComposerModel::retryAttachment(const QString &id) { m_attachments.retry(id); }

void MessageComposerModel::removeAttachment(const QString &id) { m_attachments.remove(id); }

void MessageComposerModel::editAttachment(const QString &id) {
    if (!isEditing()) m_attachments.edit(id);
}

bool MessageComposerModel::hasPendingFiles() const { return attachments() && attachments()->hasAttachments(); }

// --- derived values -----------------------------------------------------------------------------

bool MessageComposerModel::enabled() const { return m_messages && !m_conversationId.isEmpty(); }

QString MessageComposerModel::placeholder() const {
    std::optional<Conversation> conversation;
    // The list's own conversation comes first. A thread does not fall back to the globally
    // selected one, and composerPlaceholder needs no conversation to choose the thread wording.
    if (m_messages && m_messages->selectedConversation()) conversation = m_messages->selectedConversation();
    else if (m_conversations && !m_isThread) conversation = m_conversations->selectedConversation();
    return composerPlaceholder(isEditing(), m_isThread, conversation);
}

QString MessageComposerModel::replyAuthor() const {
    if (!m_replyTo) return {};
    // The name the timeline shows above the message, not the login.
    const QString name = m_replyTo->authorDisplayName();
    return name.isEmpty() ? m_replyTo->authorId : name;
}

QString MessageComposerModel::replyText() const {
    // Entities are decoded before the whitespace is collapsed, so spaces that come out of decoding
    // are collapsed too. Text over several lines becomes a single line for the reply preview.
    return m_replyTo ? decodeMessageHtmlEntities(m_replyTo->text).simplified() : QString();
}

// The markdown form is measured and not the visible text, so formatting marks are part of what is
// measured. The counter and canSend both rest on this value.
int MessageComposerModel::measuredLength() const { return composerlimits::measuredLength(m_controller.toMarkdown()); }

bool MessageComposerModel::canSend() const {
    if (!enabled() || m_isSending || overLimit()) return false;
    const bool hasText = !m_controller.text().trimmed().isEmpty();
    // Pending memes and files do not count here, as they belong to the message set aside. An
    // edited message may lose its whole text as long as one of its own files or memes remains.
    if (m_editing) return hasText || !m_editFiles.isEmpty() || !m_editMemes.isEmpty();
    return hasText || !m_pendingMemes.isEmpty() || hasPendingFiles();
}

bool MessageComposerModel::counterVisible() const { return composerlimits::counterFor(measuredLength()).visible; }
QString MessageComposerModel::counterText() const {
    return QStringLiteral("%1 / %2").arg(measuredLength()).arg(composerlimits::kMaxLength);
}
int MessageComposerModel::counterTone() const { return int(composerlimits::counterFor(measuredLength()).tone); }
bool MessageComposerModel::overLimit() const { return composerlimits::counterFor(measuredLength()).overLimit; }

void MessageComposerModel::setShowFormatting(bool show) {
    if (m_showFormatting == show) return;
    m_showFormatting = show;
    // The formatting bar and the media panel exclude each other. The flag is set directly, because
    // going through setShowMediaPanel would emit changed twice.
    if (show) m_showMediaPanel = false;
    Q_EMIT changed();
}

void MessageComposerModel::setShowMediaPanel(bool show) {
    if (m_showMediaPanel == show) return;
    m_showMediaPanel = show;
    // Only opening the panel closes the pop-ups. openSlashCommands relies on this when it hides
    // the panel after opening its own pop-up.
    if (show) {
        m_showFormatting = false;
        closeMentions();
        closeSlash();
    }
    Q_EMIT changed();
}

QVariantList MessageComposerModel::memeChips() const { return composermemes::chipRows(m_editing ? m_editMemes : m_pendingMemes); }
QVariantList MessageComposerModel::editFileCards() const {
    return m_editing ? composermemes::fileCardRows(m_editFiles) : QVariantList();
}

void MessageComposerModel::insertEmoji(const QString &emoji) {
    if (!enabled() || emoji.isEmpty()) return;
    // At the selection's base (where it was begun), keeping what is selected: a picked emoji adds to
    // the text, it never takes a selection away.
    const TextValue v = m_controller.value();
    // With no valid selection the emoji goes to the end of the text. With "abcd" selected from 1
    // to 3, the base is 1 and the result is "a", the emoji, then "bcd".
    const int at = v.isValid() ? std::clamp(v.base, 0, int(v.text.size())) : int(v.text.size());
    const QString text = v.text.left(at) + emoji + v.text.mid(at);
    // Positions count UTF-16 units, so an emoji of two units inserted at 1 puts the caret at 3. A
    // caret moved by one would land inside the emoji.
    const int caret = at + int(emoji.size());
    m_controller.setValue({text, caret, caret});
    replaceTextInView();
    Q_EMIT changed();
}

void MessageComposerModel::pickMeme(QObject *memeProvider, const QString &itemId) {
    auto *provider = qobject_cast<MemeProvider *>(memeProvider);
    if (!provider) return;
    if (const std::optional<ContentItem> item = provider->item(itemId)) addMeme(*item);
}

void MessageComposerModel::addMeme(const ContentItem &item) {
    if (!enabled()) return;
    // Usage is recorded when the meme is picked, whether or not it is already attached or the
    // message is ever sent.
    if (m_recordMemeUsage) spawn(m_recordMemeUsage->execute(item.id), "record meme usage");
    const MemeAttachment meme = composermemes::attachmentFor(item);
    // addOnce has to stay on the left of the ||. On the right it would be skipped once
    // m_attachmentsChanged is true, and a second meme would not be added. The flag can only be
    // raised here, never lowered.
    if (m_editing) m_attachmentsChanged = composermemes::addOnce(m_editMemes, meme) || m_attachmentsChanged;
    else composermemes::addOnce(m_pendingMemes, meme);
    m_showMediaPanel = false;
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::removeMeme(const QString &itemId) {
    // The same choice of list as in memeChips, so the chip that was clicked is looked for among
    // those on show.
    QList<MemeAttachment> &memes = m_editing ? m_editMemes : m_pendingMemes;
    const qsizetype removed = memes.removeIf([&](const MemeAttachment &m) { return m.identity() == itemId; });
    if (removed == 0) return;
    if (m_editing) m_attachmentsChanged = true;
    Q_EMIT changed();
}

void MessageComposerModel::removeEditFile(const QString &fileId) {
    // Outside an edit the first test ends the condition, so the list is not touched. An unknown id
    // removes nothing and sends no signal.
    if (!m_editing || m_editFiles.removeIf([&](const FileAttachment &f) { return f.fileId == fileId; }) == 0) return;
    m_attachmentsChanged = true;
    Q_EMIT changed();
}

EnterKeyBehavior MessageComposerModel::enterBehavior() const {
    // Without chat settings Enter sends the message.
    return m_settings ? m_settings->settings().enterKeyBehavior : EnterKeyBehavior::send;
}

QString MessageComposerModel::sendTooltip() const { return composerhints::sendTooltip(isEditing(), enterBehavior()); }
QString MessageComposerModel::keyboardHint() const { return composerhints::keyboardHint(isEditing(), enterBehavior()); }
QString MessageComposerModel::keyboardHintTooltip() const {
    return composerhints::keyboardHintTooltip(isEditing(), enterBehavior());
}

QString MessageComposerModel::currentSpaceId() const {
    // The chosen space is preferred. When it is missing or empty the space of the list's
    // conversation is used, and with neither the result is an empty string.
    if (m_conversations && m_conversations->currentSpaceId() && !m_conversations->currentSpaceId()->isEmpty())
        return *m_conversations->currentSpaceId();
    if (m_messages && m_messages->selectedConversation()) return m_messages->selectedConversation()->spaceId;
    return {};
}

QList<std::pair<int, int>> MessageComposerModel::mentionSpans() const {
    return composermentions::spans(m_mentionDetails, m_controller.text());
}

// --- the field ----------------------------------------------------------------------------------

void MessageComposerModel::textEdited(const QString &text, int cursor, int selectionStart, int selectionEnd) {
    // The base is the end of the selection opposite the caret. A selection from 2 to 5 with the
    // caret at 2 was made backwards, so the base is 5; with the caret at 5 it is 2.
    const int base = cursor == selectionStart ? selectionEnd : selectionStart;
    // Compared before setValue, since afterwards both texts would be the same.
    const bool textChanged = text != m_controller.text();
    m_controller.setValue({text, base, cursor});
    // A report that changes only the selection is stored but goes no further, so the slash pop-up
    // does not react to it.
    if (!textChanged) return;
    m_mentions.resetHighlight();
    // Mentions follow the text before the slash commands do, because followText is told whether a
    // mention is active and would otherwise act on the previous answer.
    m_mentions.follow(m_controller.value());
    m_slash.followText(mentionActive(), isEditing(), [this] { prefetchSlashCommands(); }, m_controller.value());
    // A mention whose name was deleted from the text is no longer sent.
    if (m_controller.value().isCollapsed()) m_mentionDetails = composermentions::stillInText(m_mentionDetails, text);
    Q_EMIT changed();
}

void MessageComposerModel::selectionMoved(int cursor, int selectionStart, int selectionEnd) {
    const int base = cursor == selectionStart ? selectionEnd : selectionStart;
    m_controller.setSelection(base, cursor);
    // Moving the caret can enter or leave a mention without any change of text. The slash pop-up
    // is driven by text edits alone.
    m_mentions.follow(m_controller.value());
}

// --- mentions -----------------------------------------------------------------------------------

bool MessageComposerModel::mentionPopupVisible() const { return m_mentions.popupVisible(); }
bool MessageComposerModel::mentionSearching() const { return m_mentions.searching(); }
int MessageComposerModel::mentionHighlight() const { return m_mentions.highlight(); }
QVariantList MessageComposerModel::mentionSuggestions() const { return m_mentions.suggestionRows(); }
void MessageComposerModel::highlightMention(int index) { m_mentions.setHighlight(index); }
void MessageComposerModel::closeMentions() { m_mentions.close(); }

void MessageComposerModel::pickMention(int index) {
    const std::optional<MentionTarget> target = m_mentions.target(index);
    if (!target) return;
    const TextValue v = m_controller.value();
    // The start of the query and the caret mark the mention being typed. Both are read before
    // closeMentions below ends the query.
    if (const auto inserted = composermentions::insert(v.text, v.extent, m_mentions.query()->start, *target)) {
        m_controller.setValue({inserted->text, inserted->caret, inserted->caret});
        // The detail links the inserted name to its target; textEdited drops it again once the
        // name is gone from the text.
        composermentions::addDetail(m_mentionDetails, inserted->detail);
    }
    closeMentions();
    replaceTextInView();
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

// --- keys ---------------------------------------------------------------------------------------

ComposerKeyContext MessageComposerModel::keyContext(bool composing) const {
    ComposerKeyContext c;
    c.mentionActive = mentionActive();
    c.mentionCount = mentionActive() ? m_mentions.suggestionCount() : 0;
    c.slashOpen = m_slash.isOpen();
    c.slashCount = m_slash.isOpen() ? int(m_slash.commands().size()) : 0;
    c.textEmpty = m_controller.text().isEmpty();
    c.hasAttachments = !m_pendingMemes.isEmpty() || hasPendingFiles();
    c.editing = isEditing();
    c.replying = isReplying();
    c.enter = enterBehavior();
    c.composing = composing;
    return c;
}

bool MessageComposerModel::handleKey(int key, int modifiers, bool autoRepeat, bool composing) {
    const ComposerKeyDecision d =
        composerkeys::decide(key, Qt::KeyboardModifiers(modifiers), autoRepeat, keyContext(composing));
    switch (d.action) {
    // False tells the view that the key was not used here. Any other action returns true, even
    // when the method called finds nothing to do, as editLastMessage does when there is no message
    // to edit.
    case ComposerKeyAction::ignored: return false;
    case ComposerKeyAction::send: send(); break;
    case ComposerKeyAction::cancelEdit: cancelEdit(); break;
    case ComposerKeyAction::cancelReply: cancelReply(); break;
    case ComposerKeyAction::editLastMessage: editLastMessage(); break;
    case ComposerKeyAction::closeMentions: closeMentions(); break;
    case ComposerKeyAction::moveMention:
        // The step is wrapped over the current number of suggestions, so the highlight stays
        // within the list.
        highlightMention(composerkeys::wrapped(mentionHighlight(), d.step, m_mentions.suggestionCount()));
        break;
    case ComposerKeyAction::pickMention: pickMention(mentionHighlight()); break;
    case ComposerKeyAction::closeSlash: closeSlash(); break;
    case ComposerKeyAction::moveSlash: m_slash.moveSelection(d.step); break;
    case ComposerKeyAction::pickSlash: pickSlashCommand(m_slash.state().selectedIndex()); break;
    case ComposerKeyAction::bold: applyFormat(QStringLiteral("**"), QStringLiteral("**")); break;
    case ComposerKeyAction::italic: applyFormat(QStringLiteral("*"), QStringLiteral("*")); break;
    case ComposerKeyAction::inlineCode: applyFormat(QStringLiteral("`"), QStringLiteral("`")); break;
    case ComposerKeyAction::strikethrough: applyFormat(QStringLiteral("~~"), QStringLiteral("~~")); break;
    case ComposerKeyAction::codeBlock: applyCodeBlock(); break;
    case ComposerKeyAction::quote: applyLinePrefix(QStringLiteral("> ")); break;
    }
    return true;
}

// --- slash commands -----------------------------------------------------------------------------

QList<SlashCommand> MessageComposerModel::slashCommands() const { return m_slash.commands(); }

void MessageComposerModel::prefetchSlashCommands(bool force) { m_slash.prefetch(force, currentSpaceId(), m_conversationId); }

void MessageComposerModel::openSlashCommands() {
    if (!enabled() || isEditing()) return;
    closeMentions();
    prefetchSlashCommands(true);
    m_slash.open();
    Q_EMIT focusRequested();
    // Safe after open(), because hiding the panel does not close the pop-ups; only showing it
    // does.
    setShowMediaPanel(false);
}

void MessageComposerModel::pickSlashCommand(int index) {
    const std::optional<SlashCommand> command = m_slash.commandAt(index);
    if (!command) return;
    // These two commands are filled in through a form and do not go into the field. The typed text
    // stays for now: beginCommandForm reports whether it starts with a slash, and sendCommandForm
    // is told whether to clear it.
    if (command->trigger == QLatin1String("/poll") || command->trigger == QLatin1String("/remind")) {
        closeSlash();
        Q_EMIT builtInCommandFormRequested(QVariantMap{{"trigger", command->trigger},
                                                        {"description", command->description},
                                                        {"usageHint", command->usageHint.value_or(QString())},
                                                        {"isBuiltin", command->isBuiltin}});
        return;
    }
    m_slash.select(m_controller, *command);
    replaceTextInView();
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::highlightSlashCommand(int index) { m_slash.highlight(index); }

void MessageComposerModel::closeSlash() { m_slash.close(); }

// --- formatting ---------------------------------------------------------------------------------

void MessageComposerModel::applyFormat(const QString &open, const QString &close) {
    const QString before = m_controller.text();
    m_formatting.applyFormat(open, close);
    // The view is updated only when the text really changed; otherwise its text and selection are
    // left alone.
    if (m_controller.text() != before) replaceTextInView();
    Q_EMIT focusRequested();
}

void MessageComposerModel::applyLinePrefix(const QString &prefix) {
    m_formatting.applyLinePrefix(prefix);
    replaceTextInView();
    Q_EMIT focusRequested();
}

void MessageComposerModel::applyCodeBlock() {
    m_formatting.applyCodeBlock();
    replaceTextInView();
    Q_EMIT focusRequested();
}

void MessageComposerModel::applyLink() {
    m_formatting.applyLink();
    replaceTextInView();
    Q_EMIT focusRequested();
}

// --- replies and edits --------------------------------------------------------------------------

void MessageComposerModel::startReply(const QString &messageId) {
    const Message *m = m_messages ? m_messages->getMessageById(messageId) : nullptr;
    if (!m) return;
    // Copied because the pointer leads into the message list, and cancelEdit below emits signals
    // whose handlers may change that list.
    const Message target = *m;
    // A reply ends an edit in progress: what was being written before the edit comes back.
    if (m_editing) cancelEdit();
    // Set after cancelEdit, which restores the draft together with its reply and would overwrite
    // the new target.
    m_replyTo = target;
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::cancelReply() {
    if (!m_replyTo) return;
    m_replyTo.reset();
    Q_EMIT changed();
}

void MessageComposerModel::startEdit(const QString &messageId) {
    const Message *m = m_messages ? m_messages->getMessageById(messageId) : nullptr;
    if (!m) return;
    // A copy for the same reason as in startReply: saving and resetting below may run other code
    // before the message is read.
    const Message message = *m;
    // What was being written waits in the draft until the edit ends.
    if (!m_editing) saveDraft();
    // Runs after the draft is saved, as it wipes the field. m_replyTo survives, so cancelEdit can
    // bring the reply back.
    resetComposition();
    m_editing = message;
    m_controller.loadFromMarkdown(message.text);
    m_mentionDetails = message.mentionDetails;
    // The edit works on these lists, while m_editing keeps the message as it was when the edit
    // began.
    m_editFiles = message.attachments;
    m_editMemes = message.memeAttachments;
    replaceTextInView();
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::cancelEdit() {
    if (!m_editing) return;
    m_editing.reset();
    // restoreDraft may replace the reply with the draft's empty one, so the current reply is kept
    // aside. The draft's own reply wins if it has one.
    const std::optional<Message> reply = m_replyTo;
    // The edited text has to be cleared first, since restoreDraft leaves the field alone when
    // there is no draft or its text is empty.
    resetComposition();
    restoreDraft();
    if (!m_replyTo) m_replyTo = reply;
    replaceTextInView();
    Q_EMIT changed();
}

void MessageComposerModel::editLastMessage() {
    if (!m_messages) return;
    const QString me = m_messages->currentUserId();
    if (me.isEmpty()) return;
    const MessageListModel &list = m_messages->list();
    // The first match from index 0 is taken, so this counts on the list holding the newest message
    // first.
    for (qsizetype i = 0; i < list.count(); ++i) {
        const Message &m = list.at(i);
        // Deleted, system, local and failed messages are passed over, and the search goes on to
        // the user's next older message.
        if (m.authorId == me && !m.isDeleted && !m.isSystem && !m.isLocal() && m.status != MessageStatus::failed) {
            startEdit(m.id);
            return;
        }
    }
}

// --- sending ------------------------------------------------------------------------------------

void MessageComposerModel::send() { spawn(sendNow(), "composer send"); }

// The notice signal is always emitted, while the snack bar shows the text for four seconds only if
// one is bound.
void MessageComposerModel::showNotice(const QString &text, bool isError) {
    Q_EMIT notice(text, isError);
    if (m_snackBar) m_snackBar->showMessage(text, kNoticeTime, {}, {}, isError);
}

} // namespace vintorra

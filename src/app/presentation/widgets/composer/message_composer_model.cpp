#include "presentation/widgets/composer/message_composer_model.h"

#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "data/services/file_upload_service.h"
#include "presentation/providers/attachments/attachment_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/composer/attachment_intake.h"
#include "presentation/widgets/image_editor/image_editor_model.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "domain/use_cases/memes/record_meme_usage_use_case.h"
#include "presentation/providers/memes/meme_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/messages/chat_settings_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/services/draft_service.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/composer/composer_memes.h"
#include "presentation/widgets/composer/message_input_limits.h"
#include "presentation/widgets/messages/message_html_entities.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMimeData>

namespace vintorra {

namespace {

template <typename T>
T *fromRegistry() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

// A newly chosen catalogue item as the send request carries it.
QJsonObject memePayload(const MemeAttachment &m) {
    return {{"type", "meme"},
            {"item_id", m.itemId},
            {"content_type", memeContentTypeName(m.type)},
            {"provider", m.provider},
            {"title", m.title},
            {"original_url", m.originalUrl},
            {"thumbnail_url", m.thumbnailUrl},
            {"width", m.width},
            {"height", m.height},
            {"mime_type", m.mimeType}};
}

constexpr Millis kNoticeTime{4000};

} // namespace

QString composerPlaceholder(bool editing, bool isThread, const std::optional<Conversation> &conversation) {
    if (editing) return QStringLiteral("Редактирование сообщения...");
    if (isThread || (conversation && conversation->type == ConversationType::thread)) return QStringLiteral("Ответить в треде...");
    if (!conversation || conversation->name.trimmed().isEmpty()) return QStringLiteral("Введите сообщение...");
    const QString name = conversation->name.trimmed();
    return conversation->isDirect ? QStringLiteral("Написать ") + name : QStringLiteral("Написать в #") + name;
}

MessageComposerModel::MessageComposerModel(QObject *parent) : QObject(parent) {
    connect(&m_controller, &RichTextEditingController::changed, this, &MessageComposerModel::changed);
    // A mention being typed hides the slash pop-up.
    connect(this, &MessageComposerModel::mentionsChanged, this, &MessageComposerModel::slashChanged);
}

MessageComposerModel::~MessageComposerModel() {
    // A composer that goes away (the panel closes, the window shuts) keeps what was typed.
    saveDraft();
}

void MessageComposerModel::componentComplete() {
    Bindings b;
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
    bind(b);
    // The commands are asked for once the view has been set up and drawn, not while it is made.
    QMetaObject::invokeMethod(this, [this] { prefetchSlashCommands(); }, Qt::QueuedConnection);
}

void MessageComposerModel::bind(Bindings b) {
    for (const auto &c : m_connections) disconnect(c);
    m_connections.clear();
    m_messages = b.messages;
    m_conversations = b.conversations;
    m_settings = b.settings;
    m_drafts = b.drafts;
    m_snackBar = b.snackBar;
    m_uploads = b.uploads;
    m_bus = b.bus;
    m_spaces = b.spaces;
    m_recordMemeUsage = b.recordMemeUsage;
    m_bots = b.bots;
    m_bound = true;
    if (m_messages) {
        m_mentionTimer = m_messages->clock().createTimer();
        m_mentionTimer->setSingleShot(true);
        m_mentionTimer->setInterval(kMentionSearchDelay);
        connect(m_mentionTimer.get(), &ClockTimer::timeout, this, &MessageComposerModel::searchMentionsNow);
        m_connections.push_back(connect(m_messages, &MessagesProvider::bindingChanged, this, &MessageComposerModel::followBinding));
        m_connections.push_back(
            connect(m_messages, &MessagesProvider::mentionSuggestionsChanged, this, &MessageComposerModel::mentionsChanged));
    }
    if (m_conversations)
        m_connections.push_back(
            connect(m_conversations, &ConversationsProvider::selectedConversationChanged, this, &MessageComposerModel::changed));
    if (m_settings) m_connections.push_back(connect(m_settings, &ChatSettingsProvider::changed, this, &MessageComposerModel::changed));
    if (m_bots)
        m_connections.push_back(connect(m_bots, &IntegrationBotsProvider::commandsChanged, this, &MessageComposerModel::syncSlash));
    followBinding();
    if (!m_attachments) renewAttachments();
}

QObject *MessageComposerModel::messagesObject() const { return m_messages.data(); }

void MessageComposerModel::setMessagesObject(QObject *messages) {
    auto *list = qobject_cast<MessagesProvider *>(messages);
    if (list == m_messages) return;
    m_messages = list;
    if (m_bound) {
        Bindings b{list, m_conversations, m_settings, m_drafts, m_snackBar, m_uploads, m_bus, m_spaces, m_recordMemeUsage, m_bots};
        bind(b);
    }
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
    saveDraft();
    resetComposition();
    m_editing.reset();
    m_replyTo.reset();
    m_conversationId = id;
    ++m_generation;
    // Each conversation asks for its own commands.
    m_slash = {};
    syncSlash();
    renewAttachments();
    restoreDraft();
    replaceTextInView();
    if (m_slashPrefetchArmed) prefetchSlashCommands();
    Q_EMIT changed();
    Q_EMIT mentionsChanged();
}

// Each conversation has a list of its own: leaving one cancels its uploads that were never sent.
void MessageComposerModel::renewAttachments() {
    if (m_attachments) {
        m_attachments->dispose();
        m_attachments->deleteLater();
        m_attachments = nullptr;
    }
    if (m_uploads && m_bus && !m_conversationId.isEmpty()) {
        m_attachments = new AttachmentProvider(*m_uploads, *m_bus, this);
        connect(m_attachments, &AttachmentProvider::changed, this, &MessageComposerModel::changed);
    }
    Q_EMIT attachmentsChanged();
}

struct MessageComposerModel::AttachmentContext : attachmentintake::Context {};

MessageComposerModel::AttachmentContext MessageComposerModel::attachmentContext() const {
    AttachmentContext c;
    c.conversationId = m_conversationId;
    const QString spaceId = currentSpaceId();
    if (!spaceId.isEmpty()) c.spaceId = spaceId;
    if (m_spaces && !spaceId.isEmpty()) {
        std::optional<Space> space = m_spaces->findSpace(spaceId);
        if (space && space->limits) {
            c.maxFileSize = space->limits->chatFileMaxSize;
            c.maxCount = space->limits->chatAttachmentMaxCount;
        }
    }
    return c;
}

void MessageComposerModel::addFromUrls(const QList<QUrl> &urls, bool dropped) {
    if (!m_attachments || isEditing()) return;
    QStringList paths;
    for (const QUrl &url : urls)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    const QStringList notices =
        attachmentintake::addFiles(*m_attachments, attachmentContext(), paths,
                                   dropped ? attachmentintake::Source::drop : attachmentintake::Source::picker);
    for (const QString &text : notices) showNotice(text, true);
}

void MessageComposerModel::attachFiles(const QList<QUrl> &urls) { addFromUrls(urls, false); }

void MessageComposerModel::dropFiles(const QList<QUrl> &urls) { addFromUrls(urls, true); }

bool MessageComposerModel::pasteFromClipboard() {
    const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!m_attachments || isEditing() || !data) return false;
    if (const auto picture = attachmentintake::clipboardPicture(data)) {
        const QDateTime now = m_messages ? m_messages->clock().now() : QDateTime::currentDateTimeUtc();
        const QStringList notices = attachmentintake::addPastedPicture(*m_attachments, attachmentContext(), *picture, now,
                                                                       QDir::tempPath());
        for (const QString &text : notices) showNotice(text, true);
        return true;
    }
    const QStringList files = attachmentintake::clipboardFiles(data);
    if (files.isEmpty()) return false;
    for (const QString &text :
         attachmentintake::addFiles(*m_attachments, attachmentContext(), files, attachmentintake::Source::picker))
        showNotice(text, true);
    return true;
}

void MessageComposerModel::retryAttachment(const QString &id) {
    if (!m_attachments) return;
    const AttachmentContext c = attachmentContext();
    if (!m_attachments->retryAttachment(id, c.conversationId, c.spaceId, c.maxFileSize))
        showNotice(QStringLiteral("Файл для повтора не найден"), true);
}

void MessageComposerModel::editAttachment(const QString &id) {
    if (!m_attachments || isEditing() || m_imageEditor) return;
    const std::optional<PendingAttachment> a = m_attachments->find(id);
    if (!a || !a->isImage() || AttachmentListModel::isGif(a->mimeType, a->fileName)) return;
    QByteArray bytes;
    if (a->editedBytes) {
        bytes = *a->editedBytes;
    } else {
        QFile file(a->localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            showNotice(QStringLiteral("Файл для редактирования не найден"), true);
            return;
        }
        bytes = file.readAll();
    }
    auto *editor = new ImageEditorModel(m_messages ? &m_messages->clock() : nullptr, this);
    if (!editor->load(bytes, a->fileName, a->mimeType)) {
        delete editor;
        showNotice(QStringLiteral("Не удалось открыть изображение"), true);
        return;
    }
    m_imageEditor = editor;
    const quint64 generation = m_generation;
    const QPointer<AttachmentProvider> provider = m_attachments;
    connect(editor, &ImageEditorModel::completed, this, [this, id, generation, provider](const ImageEditorResult &result) {
        // Another conversation by now: its list is gone, and the picture with it.
        if (generation != m_generation || !provider || provider != m_attachments) return;
        const AttachmentContext c = attachmentContext();
        provider->replaceAttachmentBytes(id, {c.conversationId, c.spaceId, result.bytes, result.fileName, result.mimeType,
                                              result.size.width(), result.size.height(), c.maxFileSize});
    });
    connect(editor, &ImageEditorModel::closed, this, [this, editor] {
        if (m_imageEditor == editor) m_imageEditor = nullptr;
        editor->deleteLater();
    });
    Q_EMIT imageEditorRequested(editor);
}

void MessageComposerModel::removeAttachment(const QString &id) {
    if (m_attachments) m_attachments->removeAttachment(id);
}

void MessageComposerModel::saveDraft() {
    if (!m_drafts || m_conversationId.isEmpty() || m_editing) return;
    m_drafts->saveDraft(m_conversationId, {m_controller.toMarkdown().trimmed(), m_mentionDetails, m_pendingMemes, m_replyTo});
}

void MessageComposerModel::restoreDraft() {
    if (!m_drafts || m_conversationId.isEmpty()) return;
    const std::optional<MessageDraft> draft = m_drafts->getDraft(m_conversationId);
    if (!draft || draft->isEmpty()) return;
    if (!draft->text.isEmpty()) m_controller.loadFromMarkdown(draft->text);
    m_mentionDetails = draft->mentionDetails;
    m_pendingMemes = draft->memeAttachments;
    m_replyTo = draft->replyContext;
}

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

void MessageComposerModel::replaceTextInView() {
    const TextValue &v = m_controller.value();
    Q_EMIT textReplaced(v.text, v.isValid() ? v.start() : 0, v.isValid() ? v.end() : 0);
}

// --- derived values -----------------------------------------------------------------------------

bool MessageComposerModel::enabled() const { return m_messages && !m_conversationId.isEmpty(); }

QString MessageComposerModel::placeholder() const {
    std::optional<Conversation> conversation;
    if (m_messages && m_messages->selectedConversation()) conversation = m_messages->selectedConversation();
    else if (m_conversations && !m_isThread) conversation = m_conversations->selectedConversation();
    return composerPlaceholder(isEditing(), m_isThread, conversation);
}

QString MessageComposerModel::replyAuthor() const {
    if (!m_replyTo) return {};
    return m_replyTo->authorName.isEmpty() ? m_replyTo->authorId : m_replyTo->authorName;
}

QString MessageComposerModel::replyText() const {
    return m_replyTo ? decodeMessageHtmlEntities(m_replyTo->text).simplified() : QString();
}

int MessageComposerModel::measuredLength() const { return composerlimits::measuredLength(m_controller.toMarkdown()); }

bool MessageComposerModel::canSend() const {
    if (!enabled() || m_isSending || overLimit()) return false;
    const bool hasText = !m_controller.text().trimmed().isEmpty();
    if (m_editing) return hasText || !m_editFiles.isEmpty() || !m_editMemes.isEmpty();
    return hasText || !m_pendingMemes.isEmpty() || (m_attachments && m_attachments->hasAttachments());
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
    if (show) m_showMediaPanel = false;
    Q_EMIT changed();
}

void MessageComposerModel::setShowMediaPanel(bool show) {
    if (m_showMediaPanel == show) return;
    m_showMediaPanel = show;
    if (show) {
        m_showFormatting = false;
        closeMentions();
        closeSlash();
    }
    Q_EMIT changed();
}

QVariantList MessageComposerModel::memeChips() const { return composermemes::chipRows(m_editing ? m_editMemes : m_pendingMemes); }

void MessageComposerModel::insertEmoji(const QString &emoji) {
    if (!enabled() || emoji.isEmpty()) return;
    const TextValue v = m_controller.value();
    const int start = v.isValid() ? v.start() : int(v.text.size());
    const int end = v.isValid() ? v.end() : start;
    const QString text = v.text.left(start) + emoji + v.text.mid(end);
    const int caret = start + int(emoji.size());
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
    if (m_recordMemeUsage) spawn(m_recordMemeUsage->execute(item.id), "record meme usage");
    const MemeAttachment meme = composermemes::attachmentFor(item);
    if (m_editing) m_attachmentsChanged = composermemes::addOnce(m_editMemes, meme) || m_attachmentsChanged;
    else composermemes::addOnce(m_pendingMemes, meme);
    m_showMediaPanel = false;
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::removeMeme(const QString &itemId) {
    QList<MemeAttachment> &memes = m_editing ? m_editMemes : m_pendingMemes;
    const qsizetype removed = memes.removeIf([&](const MemeAttachment &m) { return m.identity() == itemId; });
    if (removed == 0) return;
    if (m_editing) m_attachmentsChanged = true;
    Q_EMIT changed();
}

EnterKeyBehavior MessageComposerModel::enterBehavior() const {
    return m_settings ? m_settings->settings().enterKeyBehavior : EnterKeyBehavior::send;
}

QString MessageComposerModel::sendTooltip() const { return composerhints::sendTooltip(isEditing(), enterBehavior()); }
QString MessageComposerModel::keyboardHint() const { return composerhints::keyboardHint(isEditing(), enterBehavior()); }
QString MessageComposerModel::keyboardHintTooltip() const {
    return composerhints::keyboardHintTooltip(isEditing(), enterBehavior());
}

QString MessageComposerModel::currentSpaceId() const {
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
    const int base = cursor == selectionStart ? selectionEnd : selectionStart;
    const bool textChanged = text != m_controller.text();
    m_controller.setValue({text, base, cursor});
    if (!textChanged) return;
    m_mentionHighlight = 0;
    updateMentionQuery();
    if (m_slash.handleTextChanged(mentionActive(), isEditing(), [this] { prefetchSlashCommands(); }, m_controller.value()))
        syncSlash();
    // A mention whose name was deleted from the text is no longer sent.
    if (m_controller.value().isCollapsed()) m_mentionDetails = composermentions::stillInText(m_mentionDetails, text);
    Q_EMIT changed();
}

void MessageComposerModel::selectionMoved(int cursor, int selectionStart, int selectionEnd) {
    const int base = cursor == selectionStart ? selectionEnd : selectionStart;
    m_controller.setSelection(base, cursor);
    updateMentionQuery();
}

void MessageComposerModel::updateMentionQuery() {
    const TextValue &v = m_controller.value();
    const auto query = composermentions::detect(v.text, v.extent, !v.isCollapsed());
    if (!query) {
        closeMentions();
        return;
    }
    if (m_mention == query) return;
    m_mention = query;
    if (m_mentionTimer && !currentSpaceId().isEmpty()) m_mentionTimer->start();
    Q_EMIT mentionsChanged();
}

void MessageComposerModel::searchMentionsNow() {
    if (!m_mention || !m_messages) return;
    const QString space = currentSpaceId();
    if (space.isEmpty()) return;
    spawn(m_messages->searchMentions(m_mention->query, space), "composer mention search");
}

void MessageComposerModel::closeMentions() {
    const bool wasActive = m_mention.has_value();
    m_mention.reset();
    m_mentionHighlight = 0;
    if (m_mentionTimer) m_mentionTimer->stop();
    if (!wasActive) return;
    if (m_messages) m_messages->clearMentionSuggestions();
    Q_EMIT mentionsChanged();
}

bool MessageComposerModel::mentionSearching() const {
    if (!m_mention) return false;
    return (m_mentionTimer && m_mentionTimer->isActive()) || (m_messages && m_messages->isSearchingMentions());
}

bool MessageComposerModel::mentionPopupVisible() const {
    if (!m_mention) return false;
    const bool hasSuggestions = m_messages && !m_messages->mentionSuggestions().isEmpty();
    return mentionSearching() || hasSuggestions || !m_mention->query.trimmed().isEmpty();
}

int MessageComposerModel::mentionHighlight() const {
    const qsizetype count = m_messages ? m_messages->mentionSuggestions().size() : 0;
    if (count < 1) return 0;
    return std::clamp(m_mentionHighlight, 0, int(count) - 1);
}

QVariantList MessageComposerModel::mentionSuggestions() const {
    QVariantList rows;
    if (!m_messages || !m_mention) return rows;
    for (const MentionTarget &t : m_messages->mentionSuggestions())
        rows.append(QVariantMap{{"id", t.id},
                                {"type", t.type},
                                {"primary", composermentions::primaryLabel(t)},
                                {"secondary", composermentions::secondaryLabel(t)},
                                {"avatarUrl", t.avatarUrl.value_or(QString())},
                                {"here", t.isHere()}});
    return rows;
}

void MessageComposerModel::highlightMention(int index) {
    if (index == m_mentionHighlight) return;
    m_mentionHighlight = index;
    Q_EMIT mentionsChanged();
}

void MessageComposerModel::pickMention(int index) {
    if (!m_mention || !m_messages) return;
    const QList<MentionTarget> &suggestions = m_messages->mentionSuggestions();
    if (suggestions.isEmpty()) return;
    const MentionTarget target = suggestions.at(std::clamp(index, 0, int(suggestions.size()) - 1));
    const TextValue v = m_controller.value();
    const auto inserted = composermentions::insert(v.text, v.extent, m_mention->start, target);
    if (inserted) {
        m_controller.setValue({inserted->text, inserted->caret, inserted->caret});
        composermentions::addDetail(m_mentionDetails, inserted->detail);
    }
    closeMentions();
    replaceTextInView();
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

ComposerKeyContext MessageComposerModel::keyContext(bool composing) const {
    ComposerKeyContext c;
    c.mentionActive = m_mention.has_value();
    c.mentionCount = m_messages && m_mention ? int(m_messages->mentionSuggestions().size()) : 0;
    c.slashOpen = m_slash.isOpen();
    c.slashCount = m_slash.isOpen() ? int(slashCommands().size()) : 0;
    c.textEmpty = m_controller.text().isEmpty();
    c.hasAttachments = !m_pendingMemes.isEmpty() || (m_attachments && m_attachments->hasAttachments());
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
    case ComposerKeyAction::ignored: return false;
    case ComposerKeyAction::send: send(); break;
    case ComposerKeyAction::cancelEdit: cancelEdit(); break;
    case ComposerKeyAction::cancelReply: cancelReply(); break;
    case ComposerKeyAction::editLastMessage: editLastMessage(); break;
    case ComposerKeyAction::closeMentions: closeMentions(); break;
    case ComposerKeyAction::moveMention: {
        const int count = m_messages ? int(m_messages->mentionSuggestions().size()) : 0;
        highlightMention(composerkeys::wrapped(mentionHighlight(), d.step, count));
        break;
    }
    case ComposerKeyAction::pickMention: pickMention(mentionHighlight()); break;
    case ComposerKeyAction::closeSlash: closeSlash(); break;
    case ComposerKeyAction::moveSlash:
        if (m_slash.moveSelection(int(slashCommands().size()), d.step)) syncSlash();
        break;
    case ComposerKeyAction::pickSlash: pickSlashCommand(m_slash.selectedIndex()); break;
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

QList<SlashCommand> MessageComposerModel::slashCommands() const {
    if (!m_bots) return {};
    QList<SlashCommand> out;
    for (const SlashCommand &c : m_slash.filteredCommands(m_bots->commands()))
        if (!out.contains(c)) out.append(c);
    return out;
}

void MessageComposerModel::syncSlash() {
    const QList<SlashCommand> commands = m_slash.isOpen() ? slashCommands() : QList<SlashCommand>();
    const int selected = commands.isEmpty() ? 0 : std::clamp(m_slash.selectedIndex(), 0, int(commands.size()) - 1);
    m_slashPicker.update(commands, m_slash.query(), selected, m_bots && m_bots->isLoadingCommands(),
                         m_bots ? m_bots->commandsError() : std::nullopt);
    Q_EMIT slashChanged();
}

void MessageComposerModel::prefetchSlashCommands(bool force) {
    m_slashPrefetchArmed = true;
    if (!force && m_slash.commandsPrefetched()) return;
    const QString spaceId = currentSpaceId();
    if (m_conversationId.isEmpty() || spaceId.isEmpty() || !m_bots) return;
    m_slash.markCommandsPrefetched();
    m_bots->loadCommands(spaceId, m_conversationId);
}

void MessageComposerModel::openSlashCommands() {
    if (!enabled() || isEditing()) return;
    closeMentions();
    prefetchSlashCommands(true);
    m_slash.open();
    syncSlash();
    Q_EMIT focusRequested();
    setShowMediaPanel(false);
}

void MessageComposerModel::pickSlashCommand(int index) {
    const QList<SlashCommand> commands = slashCommands();
    if (!m_slash.isOpen() || commands.isEmpty()) return;
    const SlashCommand command = commands.at(std::clamp(index, 0, int(commands.size()) - 1));
    if (command.trigger == QLatin1String("/poll") || command.trigger == QLatin1String("/remind")) {
        closeSlash();
        Q_EMIT builtInCommandFormRequested(QVariantMap{{"trigger", command.trigger},
                                                        {"description", command.description},
                                                        {"usageHint", command.usageHint.value_or(QString())},
                                                        {"isBuiltin", command.isBuiltin}});
        return;
    }
    m_slash.selectCommand(m_controller, command);
    replaceTextInView();
    syncSlash();
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::highlightSlashCommand(int index) {
    if (m_slash.highlight(index)) syncSlash();
}

void MessageComposerModel::closeSlash() {
    if (m_slash.close()) syncSlash();
}

// --- formatting ---------------------------------------------------------------------------------

void MessageComposerModel::applyFormat(const QString &open, const QString &close) {
    const QString before = m_controller.text();
    m_formatting.applyFormat(open, close);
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
    m_replyTo = *m;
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
    const Message message = *m;
    // What was being written waits in the draft until the edit ends.
    if (!m_editing) saveDraft();
    resetComposition();
    m_editing = message;
    m_controller.loadFromMarkdown(message.text);
    m_mentionDetails = message.mentionDetails;
    m_editFiles = message.attachments;
    m_editMemes = message.memeAttachments;
    replaceTextInView();
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void MessageComposerModel::cancelEdit() {
    if (!m_editing) return;
    m_editing.reset();
    const std::optional<Message> reply = m_replyTo;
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
    for (qsizetype i = 0; i < list.count(); ++i) {
        const Message &m = list.at(i);
        if (m.authorId == me && !m.isDeleted && !m.isSystem && !m.isLocal() && m.status != MessageStatus::failed) {
            startEdit(m.id);
            return;
        }
    }
}

// --- sending ------------------------------------------------------------------------------------

void MessageComposerModel::send() { spawn(sendNow(), "composer send"); }

void MessageComposerModel::showNotice(const QString &text, bool isError) {
    Q_EMIT notice(text, isError);
    if (m_snackBar) m_snackBar->showMessage(text, kNoticeTime, {}, {}, isError);
}

QCoro::Task<> MessageComposerModel::sendNow() {
    if (!enabled() || m_isSending) co_return;
    const QString text = m_controller.toMarkdown().trimmed();
    const bool editing = isEditing();
    const bool hasFiles = !editing && m_attachments && m_attachments->hasAttachments();
    if (!editing && text.isEmpty() && m_pendingMemes.isEmpty() && !hasFiles) co_return;
    if (text.size() > composerlimits::kMaxLength) {
        showNotice(composerlimits::tooLongText(int(text.size())), true);
        co_return;
    }
    if (editing && text.isEmpty() && m_editFiles.isEmpty() && m_editMemes.isEmpty()) {
        showNotice(QStringLiteral("Сообщение должно содержать текст или вложения"), false);
        co_return;
    }

    QPointer<MessageComposerModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    m_isSending = true;
    Q_EMIT changed();

    QPointer<AttachmentProvider> files = m_attachments;
    std::optional<AttachmentProvider::ReadyPayload> ready;
    if (!editing && files && files->hasAttachments()) {
        // Files still being reserved get a moment to receive their ids.
        const bool waited = co_await waitForReservations(!text.isEmpty());
        if (!self || !waited || !files) {
            if (self) {
                m_isSending = false;
                Q_EMIT changed();
            }
            co_return;
        }
        ready = files->readyPayload();
        if (!ready && text.isEmpty() && m_pendingMemes.isEmpty()) {
            showNotice(files->hasFailed() ? files->failedAttachmentMessage()
                                          : QStringLiteral("Файлы подготавливаются, подождите..."),
                       files->hasFailed());
            m_isSending = false;
            Q_EMIT changed();
            co_return;
        }
    }

    if (!editing) {
        const Unsent unsent{m_controller.toMarkdown(), composermentions::stillInText(m_mentionDetails, m_controller.text()),
                            m_pendingMemes, m_replyTo};
        QList<QJsonObject> attachments;
        for (const MemeAttachment &m : m_pendingMemes) attachments.append(memePayload(m));
        if (ready) attachments.append(ready->maps);
        const QString conversationId = m_conversationId;
        const quint64 generation = m_generation;
        const std::optional<QString> parent = m_replyTo ? std::optional<QString>(m_replyTo->id) : std::nullopt;

        // The field empties at once; the list shows the message (or its failed copy) from here on.
        resetComposition();
        m_replyTo.reset();
        if (m_drafts) m_drafts->clearDraft(conversationId);
        replaceTextInView();
        Q_EMIT changed();

        // The sent files leave the composer at once; their uploads go on (the message shows them
        // until they are confirmed). Files that were not sent stay for the next message.
        if (ready && files) files->clearSentAttachments(ready->ids);
        const SendOutcome outcome = co_await messages->send(conversationId, text, attachments, unsent.mentions, parent);
        if (!self) co_return;
        if (outcome == SendOutcome::failedNotKept) {
            takeBack(unsent, conversationId, generation);
            const QString why = messages ? messages->actionErrorText() : QString();
            showNotice(QStringLiteral("Ошибка: ") + why, true);
        }
    } else {
        const QString messageId = m_editing->id;
        MessageEdit edit;
        edit.attachmentsChanged = m_attachmentsChanged;
        if (m_attachmentsChanged) {
            for (const FileAttachment &f : m_editFiles) edit.attachments.append(f.toJson());
            for (const MemeAttachment &m : m_editMemes) edit.attachments.append(m.toJson());
            edit.fileAttachments = m_editFiles;
            edit.memeAttachments = m_editMemes;
        }
        edit.mentionDetails = composermentions::stillInText(m_mentionDetails, m_controller.text());
        const bool saved = co_await messages->editMessage(messageId, text, edit);
        if (!self) co_return;
        if (saved) {
            if (m_editing && m_editing->id == messageId) cancelEdit();
        } else {
            // The edit stays in the field for another try.
            showNotice(QStringLiteral("Ошибка: ") + (messages ? messages->actionErrorText() : QString()), true);
        }
    }
    m_isSending = false;
    Q_EMIT changed();
}

QCoro::Task<bool> MessageComposerModel::waitForReservations(bool hasText) {
    if (!m_attachments || !m_messages) co_return true;
    QPointer<MessageComposerModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    const quint64 generation = m_generation;
    const auto limit = hasText ? kReservingWaitWithText : kReservingWaitWithoutText;
    for (auto waited = std::chrono::milliseconds(0); m_attachments && m_attachments->hasReserving() && waited < limit;
         waited += std::chrono::milliseconds(100)) {
        co_await messages->clock().delay(std::chrono::milliseconds(100));
        if (!self || !messages || generation != m_generation) co_return false;
    }
    co_return true;
}

// A send that failed without a failed copy in the list would lose the message: it comes back into
// the field (after anything typed meanwhile), or into the draft of its conversation when the
// composer has moved on.
void MessageComposerModel::takeBack(const Unsent &unsent, const QString &conversationId, quint64 generation) {
    if (generation == m_generation && conversationId == m_conversationId) {
        const QString typed = m_controller.toMarkdown();
        m_controller.loadFromMarkdown(typed.trimmed().isEmpty() ? unsent.markdown : unsent.markdown + QLatin1Char('\n') + typed);
        for (const MentionDetail &d : unsent.mentions) composermentions::addDetail(m_mentionDetails, d);
        m_pendingMemes = unsent.memes + m_pendingMemes;
        if (!m_replyTo) m_replyTo = unsent.replyTo;
        replaceTextInView();
        Q_EMIT changed();
        return;
    }
    if (!m_drafts) return;
    const MessageDraft existing = m_drafts->getDraft(conversationId).value_or(MessageDraft{});
    MessageDraft draft{unsent.markdown.trimmed(), unsent.mentions, unsent.memes + existing.memeAttachments,
                       existing.replyContext ? existing.replyContext : unsent.replyTo};
    if (!existing.text.isEmpty()) draft.text += QLatin1Char('\n') + existing.text;
    for (const MentionDetail &d : existing.mentionDetails) composermentions::addDetail(draft.mentionDetails, d);
    m_drafts->saveDraft(conversationId, draft);
}

} // namespace vintorra

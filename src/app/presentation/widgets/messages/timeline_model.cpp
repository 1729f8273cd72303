/*
 * Lays a presentation layer over a message list: the list's own roles pass through, and the roles
 * from GroupedRole on are computed on demand from the record, its older neighbour and the context
 * set from outside. Changes come from two sides. A change in the list is answered with the derived
 * roles it may affect plus the rows beside it, and a context setter stores its value and then
 * announces the roles that read it. Built bodies are kept in a cache that the style setters empty.
 * Menus and row actions come from the same action rules.
 */
#include "presentation/widgets/messages/timeline_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "presentation/utils/attachment_rules.h"
#include "presentation/utils/message_links.h"
#include "presentation/widgets/messages/bot_content_kinds.h"
#include "presentation/widgets/messages/markdown_span_builder.h"
#include "presentation/widgets/messages/message_html_entities.h"
#include "presentation/widgets/messages/message_menu.h"
#include "presentation/widgets/messages/timeline_row_content.h"

#include <QDesktopServices>

namespace vintorra {

namespace {

// The roles that read the row below as well as their own record, so they can change while the
// record stays the same.
const QList<int> kNeighbourRoles = {TimelineModel::GroupedRole, TimelineModel::DateSeparatorRole};

QString tintName(timeline::RowTint tint) {
    switch (tint) {
    case timeline::RowTint::Highlight: return QStringLiteral("highlight");
    case timeline::RowTint::Attention: return QStringLiteral("attention");
    case timeline::RowTint::Mention: return QStringLiteral("mention");
    case timeline::RowTint::None: break;
    }
    return {};
}

QVariantList attachmentMaps(const QList<FileAttachment> &attachments) {
    QVariantList out;
    out.reserve(attachments.size());
    for (const FileAttachment &a : attachments) out << TimelineModel::attachmentMap(a);
    return out;
}

// A deleted message, or one without attachments, gives a map with only "count" at 0, so a reader
// has to check the count before the group lists. The count is that of the message's attachments,
// not a sum over the groups.
QVariantMap attachmentGroups(const Message &m) {
    if (m.isDeleted || m.attachments.isEmpty()) return {{"count", 0}};
    const attachmentrules::AttachmentGroups groups = attachmentrules::classify(m.attachments);
    return {{"images", attachmentMaps(groups.images)},
            {"videos", attachmentMaps(groups.videos)},
            {"audio", attachmentMaps(groups.audio)},
            {"files", attachmentMaps(groups.files)},
            {"count", static_cast<int>(m.attachments.size())}};
}

} // namespace

TimelineModel::TimelineModel(QObject *parent)
    : QIdentityProxyModel(parent), m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {
    // Both services are optional. Without a clock the thread strip takes the system time; without
    // content kinds the bot content role answers an empty list.
    auto &locator = ServiceLocator::instance();
    if (locator.isRegistered<Clock>()) m_clock = &locator.get<Clock>();
    if (locator.isRegistered<BotContentKinds>()) m_botContentKinds = &locator.get<BotContentKinds>();
}

void TimelineModel::setBotContentKinds(const BotContentKinds *kinds) {
    if (m_botContentKinds == kinds) return;
    m_botContentKinds = kinds;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {BotContentRole});
}

void TimelineModel::setMessages(MessageListModel *messages) {
    if (m_messages == messages) return;
    // Drops the connections to the previous list first, or its changes would go on refreshing rows
    // that now belong to another list.
    if (m_messages) disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    // Must come before the connections below. The base class connects its own handlers here, and
    // slots run in the order they were connected, so the proxy has finished passing on an insert,
    // removal or move before a neighbour is refreshed.
    setSourceModel(messages);
    if (messages) {
        // The newer row beside a change sees another older neighbour.
        connect(messages, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { refreshNeighbour(first - 1), refreshNeighbour(last + 1); });
        // After rows 3 and 4 are removed, row 2 stands directly before what was row 5, so row 2 is
        // the one to refresh.
        connect(messages, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int) { refreshNeighbour(first - 1); });
        // The row numbers are read as they stand after the move. Row 5 moved before row 2 lands at
        // 2: row 1 gets it as its new older neighbour, and row 5 now holds the former row 4, whose
        // older neighbour is row 6.
        connect(messages, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                    refreshNeighbour(first - 1);
                    refreshNeighbour(first);
                    refreshNeighbour(last + 1);
                    refreshNeighbour(destination - 1);
                    refreshNeighbour(destination);
                });
        // What a row shows is derived from its record: a changed record changes all of it, but the
        // body and the attachments only when their own fields did. A new body list makes the row build
        // its text again, and a read mark reaches every row of a burst.
        connect(messages, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    // The proxy already forwards the list's own roles; this second signal adds the
                    // derived ones.
                    Q_EMIT dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), 0), derivedRoles(roles));
                    refreshNeighbour(topLeft.row() - 1);
                });
    }
    Q_EMIT messagesChanged();
}

// An empty role list means "everything" in Qt. A deletion counts as everything too, since it
// empties the body and the attachment groups. A change of some other single field, such as a read
// mark, gives all derived roles except the segments, the body cut and the attachment groups.
QList<int> TimelineModel::derivedRoles(const QList<int> &changed) const {
    const bool everything = changed.isEmpty() || changed.contains(MessageListModel::IsDeletedRole);
    const bool body = everything || changed.contains(MessageListModel::TextRole);
    const bool attachments = everything || changed.contains(MessageListModel::AttachmentsRole);
    QList<int> derived;
    // The derived roles are this model's own, one range of the enum: no role table is built for
    // each change (a read mark over a burst changes every row in view).
    for (int role = GroupedRole; role <= SystemTypeRole; ++role) {
        if (!body && (role == SegmentsRole || role == BodyCutRole)) continue;
        if (!attachments && role == AttachmentGroupsRole) continue;
        derived << role;
    }
    return derived;
}

void TimelineModel::refreshNeighbour(int row) {
    // Callers pass rows beside a change without checking them, so -1 before the first row and the
    // row past the end arrive here and are ignored.
    if (row < 0 || row >= rowCount()) return;
    const QModelIndex at = index(row, 0);
    Q_EMIT dataChanged(at, at, kNeighbourRoles);
}

void TimelineModel::setStandalone(bool standalone) {
    if (m_standalone == standalone) return;
    m_standalone = standalone;
    // The roles standaloneValue answers, plus the header, which stops marking the user's own
    // messages in this mode. A role added there has to be added here, or its rows keep their old
    // value on screen.
    contextRolesChanged({GroupedRole, DateSeparatorRole, UnreadBaselineRole, IsOwnRole, TintRole, MentionsMeRole,
                         IsAttentionRole, HeaderRole, ActionsRole, ThreadStripRole});
}

void TimelineModel::contextRolesChanged(const QList<int> &roles) {
    Q_EMIT contextChanged();
    // An empty model has no valid first or last index to put in the signal, so only the context
    // change is sent.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

void TimelineModel::setConversationId(const QString &id) {
    if (m_context.conversationId == id) return;
    m_context.conversationId = id;
    contextRolesChanged({GroupedRole, ReplyRole, ActionsRole});
}

void TimelineModel::setCurrentUserId(const QString &id) {
    if (m_context.currentUserId == id) return;
    m_context.currentUserId = id;
    contextRolesChanged({IsOwnRole, UnreadBaselineRole, TintRole, HeaderRole, ActionsRole, MentionsMeRole, IsAttentionRole,
                         ThreadStripRole});
}

void TimelineModel::setCanStartThread(bool can) {
    if (m_context.canStartThread == can) return;
    m_context.canStartThread = can;
    contextRolesChanged({GroupedRole, ReplyRole, ActionsRole});
}

void TimelineModel::setUnreadBaselineIndex(qint64 index) {
    if (m_context.unreadBaselineIndex == index) return;
    m_context.unreadBaselineIndex = index;
    contextRolesChanged({UnreadBaselineRole});
}

void TimelineModel::setAttentionCursorMsgIndex(qint64 index) {
    if (m_context.attentionCursorMsgIndex == index) return;
    m_context.attentionCursorMsgIndex = index;
    contextRolesChanged({TintRole, IsAttentionRole});
}

void TimelineModel::setHighlightedMessageId(const QString &id) {
    if (m_context.highlightedMessageId == id) return;
    m_context.highlightedMessageId = id;
    contextRolesChanged({TintRole});
}

void TimelineModel::setUnreadThreadIds(const QSet<QString> &ids) {
    if (m_context.unreadThreadIds == ids) return;
    m_context.unreadThreadIds = ids;
    contextRolesChanged({TintRole, IsAttentionRole});
}

void TimelineModel::setLinkColor(const QColor &color) {
    if (m_colors.link == color) return;
    m_colors.link = color;
    // The colours are written into the cached HTML but are not part of the cache key. The cache is
    // emptied before the signals because views may read the segments again while the signal is
    // still being delivered, and would get the old colour back. The other style setters keep the
    // same order.
    m_bodies.clear();
    Q_EMIT textStyleChanged();
    contextRolesChanged({SegmentsRole});
}

void TimelineModel::setCodeBackgroundColor(const QColor &color) {
    if (m_colors.codeBackground == color) return;
    m_colors.codeBackground = color;
    m_bodies.clear();
    Q_EMIT textStyleChanged();
    contextRolesChanged({SegmentsRole});
}

void TimelineModel::setInlineCodeColor(const QColor &color) {
    if (m_colors.inlineCode == color) return;
    m_colors.inlineCode = color;
    m_bodies.clear();
    Q_EMIT textStyleChanged();
    contextRolesChanged({SegmentsRole});
}

void TimelineModel::setBaseFontSize(double size) {
    // Sizes that differ only by floating-point rounding keep the cache, and zero or a negative
    // size leaves the last good one in place.
    if (qFuzzyCompare(m_baseFontSize, size) || size <= 0) return;
    m_baseFontSize = size;
    m_bodies.clear();
    Q_EMIT textStyleChanged();
    contextRolesChanged({SegmentsRole});
}

// Null without a list or for a row outside it; data() relies on that when it asks for the
// neighbour below the last row. The pointer leads into the list, so use it at once and do not keep
// it across a change.
const Message *TimelineModel::messageAt(int row) const {
    if (!m_messages || row < 0 || row >= m_messages->count()) return nullptr;
    return &m_messages->at(row);
}

bool TimelineModel::bodyCut(const Message &message) const {
    return !m_expandedBodies.contains(message.id) && timeline::bodyPreviewLength(message.text) < message.text.size();
}

void TimelineModel::expandBody(const QString &messageId) {
    if (!m_messages || m_expandedBodies.contains(messageId)) return;
    const qsizetype row = m_messages->rowOf(messageId);
    // An id that is not in the list is not remembered, so asking too early has no effect on a
    // message that arrives later.
    if (row < 0) return;
    // Recorded before the signal, since bodyCut consults this set when the view reads the row
    // again.
    m_expandedBodies.insert(messageId);
    const QModelIndex at = index(int(row), 0);
    Q_EMIT dataChanged(at, at, {SegmentsRole, BodyCutRole});
}

// Builds the body as a list of maps, one per Markdown segment, or takes it from the cache. A cut
// body is parsed from its preview alone, so a long message costs little until it is expanded.
QVariantList TimelineModel::segmentsFor(const Message &message) const {
    const QString text = bodyCut(message) ? message.text.left(timeline::bodyPreviewLength(message.text)) : message.text;
    QString key = text;
    // Mention names are part of the result, so they are part of the key: the text "hi" with
    // details Ann and Bo gives "hi", Ann and Bo joined by the separator U+001F. A renamed user
    // thus leads to a new build. The cut and the full text differ as well, so both states can be
    // cached side by side.
    for (const MentionDetail &detail : message.mentionDetails) key += QChar(0x1F) + detail.displayName;
    if (const QVariantList *cached = m_bodies.object(key)) return *cached;
    auto *segments = new QVariantList;
    const MarkdownBuildResult result = MarkdownSpanBuilder::build(text, message.mentionDetails);
    for (const MarkdownSegment &segment : result.segments) {
        QVariantMap entry;
        switch (segment.kind) {
        case MarkdownSegment::Kind::Inline: entry[QStringLiteral("kind")] = QStringLiteral("inline"); break;
        case MarkdownSegment::Kind::Quote: entry[QStringLiteral("kind")] = QStringLiteral("quote"); break;
        case MarkdownSegment::Kind::CodeBlock: entry[QStringLiteral("kind")] = QStringLiteral("code"); break;
        }
        if (segment.kind == MarkdownSegment::Kind::CodeBlock) {
            entry[QStringLiteral("code")] = segment.code;
            entry[QStringLiteral("language")] = segment.language.value_or(QString());
        } else {
            QStringList emoji;
            entry[QStringLiteral("html")] = messagerichtext::toHtml(segment.spans, m_colors, m_baseFontSize, &emoji);
            entry[QStringLiteral("emoji")] = emoji;
            if (segment.kind == MarkdownSegment::Kind::Inline) {
                // Only an inline segment that plainTextOf can reduce gets "plain". The font size
                // goes with it because plain text carries no style of its own; the HTML is filled
                // in either way.
                if (const std::optional<QString> plain = messagerichtext::plainTextOf(segment.spans)) {
                    entry[QStringLiteral("plain")] = *plain;
                    entry[QStringLiteral("fontSize")] = m_baseFontSize;
                }
            }
        }
        segments->append(entry);
    }
    // Copied before the insert because the cache takes ownership and may delete the list at once
    // if it does not fit. The copy is cheap, as Qt lists share their data.
    const QVariantList copy = *segments;
    m_bodies.insert(key, segments);
    return copy;
}

// Expects a message obtained through messageAt, which guarantees that m_messages is set. A reply's
// target counts as known when it is in the list or when the message carries its own copy of the
// parent.
timeline::RowActions TimelineModel::actionsFor(const Message &message) const {
    const QString replyId = timeline::replyTargetId(message, m_context);
    const bool replyKnown = !replyId.isEmpty() && (m_messages->find(replyId) != nullptr || message.parentMessage);
    // A thread's list (no thread starts in it) leaves author and mention taps to the main list.
    return timeline::rowActions(message, m_context, replyKnown, m_context.canStartThread);
}

namespace {

// Used for normal and standalone rows alike, so a view finds the same keys in both and a
// standalone row simply has its acts switched off.
QVariantMap actionsMap(const timeline::RowActions &a, bool canStartThread, bool hasThread, bool menu) {
    return QVariantMap{{QStringLiteral("retry"), a.retry},
                       {QStringLiteral("edit"), a.edit},
                       {QStringLiteral("reply"), a.reply},
                       {QStringLiteral("replyTap"), a.replyTap},
                       {QStringLiteral("remove"), a.remove},
                       {QStringLiteral("thread"), a.thread},
                       {QStringLiteral("toggleReaction"), a.toggleReaction},
                       {QStringLiteral("viewReactions"), a.viewReactions},
                       {QStringLiteral("canStartThread"), canStartThread},
                       {QStringLiteral("hasThread"), hasThread},
                       {QStringLiteral("authorTap"), a.authorTap},
                       {QStringLiteral("mentionTap"), a.mentionTap},
                       {QStringLiteral("menu"), menu}};
}

// What a row shown on its own says for the roles that come from its place in a list or offer acts.
std::optional<QVariant> standaloneValue(int role) {
    switch (role) {
    case TimelineModel::GroupedRole:
    case TimelineModel::UnreadBaselineRole:
    case TimelineModel::IsOwnRole:
    case TimelineModel::MentionsMeRole:
    case TimelineModel::IsAttentionRole: return QVariant(false);
    case TimelineModel::DateSeparatorRole:
    case TimelineModel::TintRole: return QVariant(QString());
    case TimelineModel::ActionsRole: return QVariant(actionsMap({}, false, false, false));
    case TimelineModel::ThreadStripRole: return QVariant::fromValue(ThreadStripContent());
    default: return std::nullopt;
    }
}

} // namespace

QVariant TimelineModel::data(const QModelIndex &index, int role) const {
    // Roles below GroupedRole belong to the list and go through the proxy unchanged.
    if (role < GroupedRole) return QIdentityProxyModel::data(index, role);
    const Message *message = messageAt(index.row());
    if (message == nullptr) return {};
    const Message &m = *message;
    // Roles without a standalone value, such as the segments or the reactions, fall through to the
    // normal answers below.
    if (m_standalone)
        if (const std::optional<QVariant> alone = standaloneValue(role)) return *alone;
    // Rows run from newest to oldest, so the older neighbour is one row further down; it is null
    // for the last row.
    const Message *older = messageAt(index.row() + 1);
    switch (role) {
    case GroupedRole: return timeline::isGrouped(m, older, m_context);
    case DateSeparatorRole:
        return timeline::showsDateSeparator(m, older) ? DateFormatter::formatDateSeparator(m.sentAt, m_clock).toUpper()
                                                      : QString();
    case UnreadBaselineRole: return timeline::showsUnreadBaseline(m, m_context);
    case IsOwnRole: return timeline::isOwn(m, m_context);
    case TintRole: return tintName(timeline::rowTint(m, m_context));
    case MentionsMeRole: return timeline::mentionsUser(m, m_context);
    case IsAttentionRole: return timeline::isAttentionRow(m, m_context);
    case HeaderRole: return QVariant::fromValue(timelinecontent::header(m, !m_standalone && timeline::isOwn(m, m_context)));
    case ReplyRole: {
        const QString replyId = timeline::replyTargetId(m, m_context);
        // The record in the list is preferred because it follows later edits; the copy carried by
        // the message serves when the target is not loaded. With neither, the reply is built from
        // the id and a null target.
        const Message *target = replyId.isEmpty() ? nullptr : m_messages->find(replyId);
        if (target == nullptr && !replyId.isEmpty()) target = m.parentMessage.get();
        return QVariant::fromValue(timelinecontent::reply(replyId, target));
    }
    // A system message has no segments; its text is given by SystemTextRole instead.
    case SegmentsRole: return m.isDeleted || m.isSystem ? QVariantList() : segmentsFor(m);
    case BodyCutRole: return !m.isDeleted && !m.isSystem && bodyCut(m);
    case AttachmentGroupsRole: return attachmentGroups(m);
    case BotContentRole: return m_botContentKinds ? m_botContentKinds->partsOf(m) : QVariantList();
    case ReactionChipsRole: return QVariant::fromValue(timelinecontent::reactionChips(m));
    case ThreadStripRole:
        return QVariant::fromValue(timelinecontent::threadStrip(m, m_context.currentUserId, m_authorNames,
                                                                m_clock ? m_clock->now() : QDateTime::currentDateTime()));
    case ActionsRole: {
        const timeline::RowActions a = actionsFor(m);
        // A message that already has a thread reports hasThread and not canStartThread, so the two
        // are not true together.
        return actionsMap(a, a.canStartThread && !m.thread, m.thread.has_value(), messagemenu::rowOpensMenu(m));
    }
    case SystemTextRole: return m.isSystem ? decodeMessageHtmlEntities(m.text) : QString();
    case SystemTypeRole: return m.systemType.value_or(QString());
    default: return {};
    }
}

// The attachment's JSON fields plus three computed ones. The insertions come last, so they win
// over a JSON field of the same name.
QVariantMap TimelineModel::attachmentMap(const FileAttachment &attachment) {
    QVariantMap map = attachment.toJson().toVariantMap();
    map.insert("isGif", attachmentrules::isGif(attachment));
    map.insert("linkedMeme", attachmentrules::isLinkedMeme(attachment));
    map.insert("sizeText", attachment.fileSizeFormatted());
    return map;
}

void TimelineModel::setAuthorNames(const QHash<QString, QString> &names) {
    if (m_authorNames == names) return;
    m_authorNames = names;
    contextRolesChanged({ThreadStripRole});
}

QHash<int, QByteArray> TimelineModel::roleNames() const {
    // Starts from the base names so that the list's own roles stay reachable by name in QML. A new
    // derived role needs an entry here as well as a case in data().
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert({
        {GroupedRole, "grouped"},
        {DateSeparatorRole, "dateSeparator"},
        {UnreadBaselineRole, "unreadBaseline"},
        {IsOwnRole, "isOwn"},
        {TintRole, "tint"},
        {MentionsMeRole, "mentionsMe"},
        {IsAttentionRole, "isAttention"},
        {ActionsRole, "actions"},
        {HeaderRole, "header"},
        {ReplyRole, "reply"},
        {SegmentsRole, "segments"},
        {BodyCutRole, "bodyCut"},
        {AttachmentGroupsRole, "attachmentGroups"},
        {BotContentRole, "botContent"},
        {ReactionChipsRole, "reactionChips"},
        {ThreadStripRole, "threadStrip"},
        {SystemTextRole, "systemText"},
        {SystemTypeRole, "systemType"},
    });
    return names;
}

QString TimelineModel::copyText(int row, const QString &selectedText) const {
    const Message *message = messageAt(row);
    return message == nullptr ? QString() : messagemenu::copyText(*message, selectedText);
}

// True means the link was dealt with, false that it was refused or no opener is set. A mention
// counts as dealt with though nothing is opened.
bool TimelineModel::activateLink(const QString &link) const {
    if (link.startsWith(messagerichtext::kMentionScheme)) return true;  // the view resolves mentions
    const QUrl url = messagelinks::openableLink(link);
    if (url.isEmpty() || !m_openUrl) return false;
    m_openUrl(url);
    return true;
}

QVariantList TimelineModel::menuEntries(int row, const QString &selectedText, bool withDownload,
                                        const QString &downloadLabel) const {
    const Message *message = messageAt(row);
    if (message == nullptr) return {};
    // The same rules feed ActionsRole, so the menu and the row's own buttons agree on what is
    // allowed.
    const timeline::RowActions a = actionsFor(*message);
    messagemenu::Offer offer;
    offer.addReaction = a.toggleReaction;
    offer.reply = a.reply;
    offer.thread = a.thread;
    offer.viewReactions = a.viewReactions;
    offer.edit = a.edit;
    offer.remove = a.remove;
    offer.canStartThread = a.canStartThread;
    offer.download = withDownload;
    // An empty label keeps the default that Offer brings along.
    if (!downloadLabel.isEmpty()) offer.downloadLabel = downloadLabel;
    offer.selectedText = selectedText;
    QVariantList result;
    for (const messagemenu::Entry &entry : messagemenu::entries(*message, offer)) {
        result.append(QVariantMap{{QStringLiteral("value"), entry.value},
                                  {QStringLiteral("label"), entry.label},
                                  {QStringLiteral("icon"), entry.icon},
                                  {QStringLiteral("shortcut"), entry.shortcut},
                                  {QStringLiteral("destructive"), entry.destructive},
                                  {QStringLiteral("divider"), entry.isDivider()}});
    }
    return result;
}

} // namespace vintorra

/*
 * Turns a message, plus the few list facts passed as arguments, into the records that the parts of
 * a timeline row display. The functions are independent of one another and keep no state, so they
 * can be called in any order and give a fresh record each time. The reply, reaction and thread
 * builders start from an empty record and return it early, with shown still false, when there is
 * nothing to display. Wording and counting rules come from the timeline, reaction and thread rule
 * helpers; this code only decides which of them apply.
 */
#include "presentation/widgets/messages/timeline_row_content.h"

#include "core/utils/date_formatter.h"
#include "presentation/utils/emoji_text.h"
#include "presentation/widgets/messages/message_html_entities.h"
#include "presentation/widgets/messages/reaction_view_rules.h"
#include "presentation/widgets/messages/timeline_rules.h"
#include "presentation/widgets/threads/thread_rules.h"

namespace vintorra::timelinecontent {

namespace {

// The header, the reply preview and the thread strip all take the name from here, so a deleted
// account reads the same in each.
QString rowAuthorName(const Message &message) {
    return message.authorIsDeleted ? QStringLiteral("Удалённый аккаунт") : message.authorDisplayName();
}

// Sent and delivered share one mark, so a row does not change when a message moves between them.
// The switch has no default, which lets the compiler warn about a new status; a value outside the
// enum yields an empty name.
QString rowDeliveryName(MessageStatus status) {
    switch (status) {
    case MessageStatus::pending: return QStringLiteral("pending");
    case MessageStatus::sent:
    case MessageStatus::delivered: return QStringLiteral("sent");
    case MessageStatus::read: return QStringLiteral("read");
    case MessageStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

} // namespace

MessageHeaderContent header(const Message &message, bool delivery) {
    MessageHeaderContent h;
    h.authorId = message.authorId;
    h.authorName = rowAuthorName(message);
    h.authorDeleted = message.authorIsDeleted;
    if (!h.authorDeleted) h.avatarUrl = message.authorAvatarUrl.value_or(QString());
    if (!message.isSystem) {
        h.labels = timeline::authorLabels(message);
        if (const std::optional<timeline::SeverityBadge> badge = timeline::severityBadge(message)) {
            h.severityText = badge->text;
            h.severityIcon = badge->icon;
            h.severityCritical = badge->critical;
        }
    }
    // A date that is present but invalid does not count as an edit.
    h.edited = message.editedAt.has_value() && message.editedAt->isValid();
    if (delivery) h.delivery = rowDeliveryName(message.deliveryStatusSummary());
    h.time = DateFormatter::formatMessageTime(message.sentAt);
    return h;
}

// The id is filled in before the null check, so a reply whose target is not known still carries
// the id it answers while shown stays false.
ReplyPreviewContent reply(const QString &replyId, const Message *target) {
    ReplyPreviewContent r;
    r.messageId = replyId;
    if (target == nullptr) return r;
    r.shown = true;
    r.author = rowAuthorName(*target);
    r.text = decodeMessageHtmlEntities(target->text);
    r.deleted = target->isDeleted;
    return r;
}

ReactionChipsContent reactionChips(const Message &message) {
    ReactionChipsContent r;
    if (message.isDeleted) return r;
    for (const ReactionSummary &s : message.reactions)
        r.chips.append(QVariantMap{{QStringLiteral("key"), s.reactionKey},
                                   {QStringLiteral("value"), emojitext::forEmojiFont(s.reactionValue)},
                                   {QStringLiteral("count"), s.count},
                                   {QStringLiteral("byMe"), s.reactedByMe},
                                   {QStringLiteral("tooltip"), reactionviews::chipTooltip(s)}});
    // Compares the summaries at hand with the message's own count, so the strip can appear with
    // placeholders before any chip exists.
    r.skeletons = reactionviews::skeletonCount(message.reactions.size(), message.reactionCount);
    r.shown = !r.chips.isEmpty() || r.skeletons > 0;
    return r;
}

ThreadStripContent threadStrip(const Message &message, const QString &currentUserId,
                               const QHash<QString, QString> &authorNames, const QDateTime &now) {
    ThreadStripContent strip;
    if (!message.thread || message.thread->replyCount < 1) return strip;
    const ThreadInfo &thread = *message.thread;
    // Signed out, the thread rules receive no user at all rather than an empty id.
    const std::optional<QString> me = currentUserId.isEmpty() ? std::nullopt : std::optional<QString>(currentUserId);
    strip.shown = true;
    strip.countLabel = threadrules::replyCountLabel(thread.replyCount);
    strip.news = threadrules::hasNews(thread, me);
    strip.newLabel = threadrules::newRepliesLabel(thread, me);
    strip.timeLabel = threadrules::relativeTimeLabel(thread.updatedAt, now).value_or(QString());
    strip.rootAuthorId = message.authorId;
    strip.rootAuthorName = rowAuthorName(message);
    strip.rootAvatarUrl = message.authorAvatarUrl.value_or(QString());
    // The last replier stands beside the root's author when it is someone else.
    const QString last = thread.lastAuthorId.value_or(QString());
    // When the root's author also replied last, the three last-author fields stay empty and the
    // strip has one avatar.
    if (!last.isEmpty() && last != message.authorId) {
        strip.lastAuthorId = last;
        strip.lastAuthorName = authorNames.value(last, QStringLiteral("?"));
        strip.lastAuthorAvatarUrl = thread.lastAuthorAvatarUrl.value_or(QString());
    }
    return strip;
}

} // namespace vintorra::timelinecontent

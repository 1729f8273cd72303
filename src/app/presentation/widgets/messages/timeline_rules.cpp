/*
 * Decides how timeline rows group, separate, tint and report visibility, and which actions and
 * labels they offer, from a message, its older neighbour and the list's shared context. The
 * functions keep no changing state, so a result can be recomputed whenever one of its inputs
 * changes. They build on each other: ownership feeds the mention, attention and unread line rules,
 * and those feed the tint and the visibility reports. A change to a basic rule such as isOwn
 * therefore reaches several visible features at once.
 */
#include "presentation/widgets/messages/timeline_rules.h"

#include <QHash>
#include <QJsonValue>

#include <algorithm>
#include <cstdlib>

namespace vintorra::timeline {

// Returns at the 40th line break, leaving that break out, so at most 40 lines are shown even when
// the text is far below the character limit. An empty text gives 0, its own length.
qsizetype bodyPreviewLength(const QString &text) {
    const qsizetype limit = std::min(text.size(), kBodyPreviewChars);
    int lineBreaks = 0;
    for (qsizetype i = 0; i < limit; ++i)
        if (text.at(i) == u'\n' && ++lineBreaks == kBodyPreviewLines) return i;
    if (limit == text.size()) return limit;
    qsizetype end = limit;
    const qsizetype lineBreak = text.lastIndexOf(u'\n', end - 1);
    // Only a break in the last quarter is used, so the cut gives up little text: with 3000
    // characters it must stand at 2250 or later. A break at 2600 cuts there; one at 900 is ignored
    // and the cut stays at 3000, or 2999 if it would split a surrogate pair.
    if (lineBreak >= end - end / 4) end = lineBreak;
    else if (text.at(end - 1).isHighSurrogate()) --end;
    return end;
}


// The table is built on the first call and shared by later ones; a type missing from it gets the
// plain notice look.
SystemRowLook systemRowLook(const QString &systemType) {
    static const QHash<QString, SystemRowLook> looks{
        {QStringLiteral("user_joined"), {QStringLiteral("person_add_alt"), QStringLiteral("success")}},
        {QStringLiteral("user_invited"), {QStringLiteral("person_add"), QStringLiteral("success")}},
        {QStringLiteral("user_left"), {QStringLiteral("person_remove"), QStringLiteral("muted")}},
        {QStringLiteral("channel_renamed"), {QStringLiteral("edit"), QStringLiteral("accent")}},
        {QStringLiteral("rtc_call_ended"), {QStringLiteral("call_end"), QStringLiteral("danger")}},
        {QStringLiteral("rtc_call_missed"), {QStringLiteral("phone_missed"), QStringLiteral("danger")}},
        {QStringLiteral("call_ended"), {QStringLiteral("call_end"), QStringLiteral("danger")}},
        {QStringLiteral("message_pinned"), {QStringLiteral("push_pin"), QStringLiteral("muted")}},
        {QStringLiteral("thread_created"), {QStringLiteral("forum"), QStringLiteral("muted")}},
        {QStringLiteral("guest_call_thread"), {QStringLiteral("chat_bubble_outline"), QStringLiteral("accent")}},
    };
    return looks.value(systemType, {QStringLiteral("info_outline"), QStringLiteral("muted")});
}

bool systemRowOpensCallChat(const QString &systemType) { return systemType == QLatin1String("guest_call_thread"); }

// Days are compared in the user's time zone: 23:30 and 00:30 UTC are different dates in UTC but
// the same day at UTC+3.
bool isSameDay(const QDateTime &a, const QDateTime &b) {
    return a.toLocalTime().date() == b.toLocalTime().date();
}

// A list that cannot start threads is taken to show one, and its conversation id is then the
// thread's own. Without this test every message of the thread would look like a reply to it.
bool isPlainThreadMessage(const Message &message, const ListContext &context) {
    return !context.canStartThread && message.parentMessageId && *message.parentMessageId == context.conversationId;
}

QString replyTargetId(const Message &message, const ListContext &context) {
    if (!message.parentMessageId || message.parentMessageId->isEmpty() || isPlainThreadMessage(message, context))
        return {};
    return *message.parentMessageId;
}

bool isGrouped(const Message &message, const Message *older, const ListContext &context) {
    if (older == nullptr || older->isSystem || message.isSystem) return false;
    if (message.authorId != older->authorId) return false;
    // Any thread record on the older row ends the group, even one with no replies yet.
    if (older->thread) return false;
    if (!replyTargetId(message, context).isEmpty()) return false;
    // Whole minutes, truncated toward zero, in either direction: 4:59 still groups, 5:00 does not.
    const qint64 minutes = message.sentAt.msecsTo(older->sentAt) / 60'000;
    // The older row may carry the later time, so the distance is taken without its sign.
    if (std::llabs(minutes) >= 5) return false;
    // Messages at 23:59 and 00:01 are close enough but stay apart, because a date separator stands
    // between them.
    return isSameDay(message.sentAt, older->sentAt);
}

bool showsDateSeparator(const Message &message, const Message *older) {
    // The oldest row of the list has no neighbour and always gets a separator.
    return older == nullptr || !isSameDay(message.sentAt, older->sentAt);
}

bool isOwn(const Message &message, const ListContext &context) {
    // The empty check keeps a signed-out user from owning messages whose author id is empty.
    return !context.currentUserId.isEmpty() && message.authorId == context.currentUserId;
}

// With a baseline of 41 the line stands at index 42. It is not moved to 43 when 42 is the user's
// own message; no line shows then. A baseline of 0 or -1 turns it off.
bool showsUnreadBaseline(const Message &message, const ListContext &context) {
    return context.unreadBaselineIndex > 0 && message.msgIndex == context.unreadBaselineIndex + 1 && !isOwn(message, context);
}

bool mentionsUser(const Message &message, const ListContext &context) {
    return !context.currentUserId.isEmpty() && !isOwn(message, context) && message.isMentioned(context.currentUserId);
}

// Two separate reasons: the user's own message with reactions at or after the cursor, or a thread
// with replies listed as unread, whoever wrote its root. A cursor of 0 switches off only the
// first.
bool isAttentionRow(const Message &message, const ListContext &context) {
    if (context.attentionCursorMsgIndex > 0 && isOwn(message, context) && !message.reactions.isEmpty()
        && message.msgIndex >= context.attentionCursorMsgIndex)
        return true;
    return message.thread && message.thread->replyCount > 0 && context.unreadThreadIds.contains(message.thread->threadId);
}

// The order is the priority: a highlighted row that also mentions the user shows only the
// highlight.
RowTint rowTint(const Message &message, const ListContext &context) {
    if (!context.highlightedMessageId.isEmpty() && message.id == context.highlightedMessageId) return RowTint::Highlight;
    if (isAttentionRow(message, context)) return RowTint::Attention;
    if (mentionsUser(message, context)) return RowTint::Mention;
    return RowTint::None;
}

double visibleFraction(double itemTop, double itemHeight, double viewTop, double viewHeight) {
    if (itemHeight <= 0 || viewHeight <= 0) return 0;
    const double top = std::max(itemTop, viewTop);
    const double bottom = std::min(itemTop + itemHeight, viewTop + viewHeight);
    // An item from -30 to 70 in a view from 0 to 50 shows 50 of its 100, so 0.5. Outside the view
    // the difference is negative and is clamped to 0.
    return std::clamp((bottom - top) / itemHeight, 0.0, 1.0);
}

// The mention report needs a crossing of one half, while the attention report repeats on every
// change. Going from 0.3 to 0.6 can give both; from 0.6 to 0.8 gives only AttentionSeen again.
// Exactly 0.5 counts as not seen.
QList<VisibilityReport> visibilityReports(const Message &message, const ListContext &context, double previousFraction,
                                          double fraction) {
    QList<VisibilityReport> reports;
    if (fraction == previousFraction) return reports;
    if (mentionsUser(message, context) && fraction > 0.5 && previousFraction <= 0.5)
        reports.append(VisibilityReport::MentionRead);
    if (isAttentionRow(message, context))
        reports.append(fraction > 0.5 ? VisibilityReport::AttentionSeen : VisibilityReport::AttentionHidden);
    return reports;
}

RowActions rowActions(const Message &message, const ListContext &context, bool hasReplyTarget, bool profileTapsOffered) {
    RowActions actions;
    if (message.isSystem) {
        // A notice's thread opens from its summary; a guest call's notice is its call's chat.
        actions.thread = message.systemType == QLatin1StringView("guest_call_thread") || message.thread.has_value();
        return actions;
    }
    const bool own = isOwn(message, context);
    // Editing and removing need more than ownership: a bot message under the user's id offers
    // neither, though it can still be retried after a failure.
    const bool mine = own && !message.isDeleted && !message.isBotMessage();
    // An absent flag reads as false, so retry is withheld only when the message says so.
    const bool retryDisabled = message.systemData && message.systemData->value(QStringLiteral("_retryDisabled")).toBool();
    actions.retry = own && message.deliveryStatusSummary() == MessageStatus::failed && !retryDisabled;
    actions.edit = mine;
    actions.remove = mine;
    actions.reply = !message.isDeleted;
    actions.replyTap = hasReplyTarget;
    // A deleted message keeps its thread reachable if it already has one, but cannot begin a new
    // one.
    actions.thread = !message.isDeleted || message.thread.has_value();
    actions.authorTap = profileTapsOffered;
    actions.mentionTap = profileTapsOffered;
    actions.toggleReaction = !message.isDeleted;
    actions.viewReactions = !message.isDeleted && !message.reactions.isEmpty();
    actions.canStartThread = context.canStartThread;
    return actions;
}

QStringList authorLabels(const Message &message) {
    QStringList labels;
    if (message.isGuestMessage()) labels << QStringLiteral("Гость");
    // Webhook is tested first, so a message that is both webhook and bot gets only the webhook
    // label. The guest label is independent and can precede either.
    if (message.isWebhookMessage())
        labels << QStringLiteral("Webhook");
    else if (message.isBotMessage())
        labels << QStringLiteral("Бот");
    return labels;
}

std::optional<SeverityBadge> severityBadge(const Message &message) {
    if (!message.isBotMessage() || !message.severity) return std::nullopt;
    // The value is lowered before comparing, so the literals below must stay in lower case.
    const QString severity = message.severity->toLower();
    if (severity == QLatin1StringView("critical")) return SeverityBadge{QStringLiteral("Критично"), QStringLiteral("priority_high"), true};
    if (severity == QLatin1StringView("info")) return SeverityBadge{QStringLiteral("Инфо"), QStringLiteral("info_outline"), false};
    return std::nullopt;
}

// A user mention without an id gives Kind::None, as does an unknown type. For a tag, a loaded name
// "design" gives the title "@design — участники".
MentionTap mentionTap(const MentionDetail &mention, const std::optional<QString> &loadedTagName) {
    if (mention.type == QLatin1StringView("user"))
        return mention.targetId.isEmpty() ? MentionTap{} : MentionTap{MentionTap::Kind::Profile, {}};
    if (mention.type == QLatin1StringView("all")) return {MentionTap::Kind::Everyone, QStringLiteral("Все участники")};
    if (mention.type == QLatin1StringView("here")) return {MentionTap::Kind::Online, QStringLiteral("Участники онлайн")};
    if (mention.type == QLatin1StringView("tag"))
        return {MentionTap::Kind::Tag,
                loadedTagName ? QStringLiteral("@") + *loadedTagName + QStringLiteral(" — участники") : mention.displayName};
    return {};
}

} // namespace vintorra::timeline

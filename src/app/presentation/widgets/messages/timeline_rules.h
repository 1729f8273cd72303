#pragma once

#include "domain/entities/message.h"

#include <QDateTime>
#include <QStringList>
#include <QSet>
#include <QString>

#include <optional>

namespace vintorra {

// The rules of the message timeline that do not need a view: how rows group, where date
// separators and the unread line stand, how rows are tinted, and which actions a row offers.
// Rows are newest first; a row's older neighbour is the next row.
namespace timeline {

// What every row of one list shares.
struct ListContext {
    QString conversationId;   // the list's conversation (a thread's own id in a thread)
    QString currentUserId;    // empty when signed out
    bool canStartThread = true;  // false in a list that shows a thread
    qint64 unreadBaselineIndex = -1;
    qint64 attentionCursorMsgIndex = 0;
    QSet<QString> unreadThreadIds;
    QString highlightedMessageId;
};

// How much of a body a row lays out until the user asks for the rest: laying out a received body
// of a million characters held the window for most of a minute. At most this many characters and
// line breaks; the cut falls at a line break near the end when there is one, and never between
// the two halves of a character.
inline constexpr qsizetype kBodyPreviewChars = 3000;
inline constexpr int kBodyPreviewLines = 40;
// The length of the start shown; the text's own length when it is shown whole.
qsizetype bodyPreviewLength(const QString &text);

bool isSameDay(const QDateTime &a, const QDateTime &b);

// How a system row shows its type: the icon, and the tone of the icon ("success", "accent",
// "danger" or "muted"); an unknown or absent type is a plain notice.
struct SystemRowLook {
    QString icon;
    QString tone;

    bool operator==(const SystemRowLook &) const = default;
};
SystemRowLook systemRowLook(const QString &systemType);
// Whether a system row of that type leads to a chat of its own ("Открыть чат звонка").
bool systemRowOpensCallChat(const QString &systemType);

// A message of the thread a thread list shows (its parent is the thread itself): not a reply.
bool isPlainThreadMessage(const Message &message, const ListContext &context);
// The id of the message this one answers; empty when it answers none.
QString replyTargetId(const Message &message, const ListContext &context);

// The row continues the group of its older neighbour: same author, neither a system message,
// the neighbour without a thread, no reply, less than 5 whole minutes apart and on the same day.
bool isGrouped(const Message &message, const Message *older, const ListContext &context);
bool showsDateSeparator(const Message &message, const Message *older);
// The unread line above the first message after the read mark the list was opened with.
bool showsUnreadBaseline(const Message &message, const ListContext &context);

bool isOwn(const Message &message, const ListContext &context);
bool mentionsUser(const Message &message, const ListContext &context);
bool isAttentionRow(const Message &message, const ListContext &context);

enum class RowTint { None, Highlight, Attention, Mention };
RowTint rowTint(const Message &message, const ListContext &context);

// What the row reports when its visible fraction changes.
enum class VisibilityReport { None, MentionRead, AttentionSeen, AttentionHidden };
// The part of an item (top, height) inside a viewport (top, height), 0 … 1.
double visibleFraction(double itemTop, double itemHeight, double viewTop, double viewHeight);
// A mention row marks its mention read when more than half of it becomes visible; an attention
// row reports seen above half and hidden at any other fraction.
QList<VisibilityReport> visibilityReports(const Message &message, const ListContext &context, double previousFraction,
                                          double fraction);

// The actions a row offers; a missing action hides its entry and button everywhere.
struct RowActions {
    bool retry = false;
    bool edit = false;
    bool reply = false;
    bool replyTap = false;
    bool remove = false;
    bool thread = false;
    bool authorTap = false;
    bool mentionTap = false;
    bool toggleReaction = false;
    bool viewReactions = false;
    bool canStartThread = false;
};
// `profileTapsOffered`: a tap on the author or on a mention opens whom it names; a thread's list
// offers neither (its view passes no such acts).
RowActions rowActions(const Message &message, const ListContext &context, bool hasReplyTarget, bool profileTapsOffered);

// The labels after the author's name: "Гость" for a guest, then "Webhook" for a webhook or else
// "Бот" for a bot.
QStringList authorLabels(const Message &message);

// The badge after a bot's label, from the severity compared without regard to case: "critical"
// reads "Критично" in red, "info" reads "Инфо" in the muted colour; "warning", any other value and
// none show nothing, and neither does a message that is not a bot's.
struct SeverityBadge {
    QString text;
    QString icon;       // a Material icon name
    bool critical = false;
    bool operator==(const SeverityBadge &) const = default;
};
std::optional<SeverityBadge> severityBadge(const Message &message);

// What a tap on a mention in a body opens: the person's profile ("user" with an id), or the sheet
// of who a group mention reaches, with its title: "all" every member, "here" those online, "tag"
// the tag's carriers ("@name — участники", the mention's own text when the tag is not loaded).
struct MentionTap {
    enum class Kind { None, Profile, Everyone, Online, Tag };
    Kind kind = Kind::None;
    QString title;
    bool operator==(const MentionTap &) const = default;
};
MentionTap mentionTap(const MentionDetail &mention, const std::optional<QString> &loadedTagName);

} // namespace timeline

} // namespace vintorra

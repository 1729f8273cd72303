#pragma once

#include "domain/entities/message.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <qqmlintegration.h>

namespace vintorra {

// What the parts of a timeline row show, one record per kind of content with several fields: each
// part's view takes one typed value of its row instead of a dozen loose roles, and the records are
// built from the message alone (what the list adds comes in as arguments), so a test reaches them
// without a list or a view.

// The author's avatar and the header line beside it.
struct MessageHeaderContent {
    Q_GADGET
    QML_VALUE_TYPE(messageHeaderContent)
    Q_PROPERTY(QString authorId MEMBER authorId)
    Q_PROPERTY(QString authorName MEMBER authorName)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(bool authorDeleted MEMBER authorDeleted)
    Q_PROPERTY(QStringList labels MEMBER labels)
    Q_PROPERTY(QString severityText MEMBER severityText)
    Q_PROPERTY(QString severityIcon MEMBER severityIcon)
    Q_PROPERTY(bool severityCritical MEMBER severityCritical)
    Q_PROPERTY(bool edited MEMBER edited)
    Q_PROPERTY(QString delivery MEMBER delivery)
    Q_PROPERTY(QString time MEMBER time)

public:
    QString authorId;
    QString authorName;    // "Удалённый аккаунт" for a deleted account
    QString avatarUrl;     // empty for a deleted account, whose picture is the placeholder
    bool authorDeleted = false;
    QStringList labels;    // "Гость", "Webhook", "Бот"
    QString severityText;  // a bot's badge; empty without one
    QString severityIcon;
    bool severityCritical = false;
    bool edited = false;
    QString delivery;      // "pending", "sent", "read", "failed"; empty where no mark shows
    QString time;          // "HH:mm"

    bool operator==(const MessageHeaderContent &) const = default;
};

// The strip above a reply naming the answered message: its source text, never rendered.
struct ReplyPreviewContent {
    Q_GADGET
    QML_VALUE_TYPE(replyPreviewContent)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString messageId MEMBER messageId)
    Q_PROPERTY(QString author MEMBER author)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool deleted MEMBER deleted)

public:
    bool shown = false;  // the answered message is known (loaded or embedded)
    QString messageId;   // the answered message's id; empty when none
    QString author;
    QString text;        // entities decoded
    bool deleted = false;

    bool operator==(const ReplyPreviewContent &) const = default;
};

// The reaction chips under a message, or placeholders while its counted reactions load.
struct ReactionChipsContent {
    Q_GADGET
    QML_VALUE_TYPE(reactionChipsContent)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QVariantList chips MEMBER chips)
    Q_PROPERTY(int skeletons MEMBER skeletons)

public:
    bool shown = false;
    QVariantList chips;  // {key, value, count, byMe, tooltip}, in the service's order
    int skeletons = 0;

    bool operator==(const ReactionChipsContent &) const = default;
};

// The strip under a message whose thread has replies: who took part (the message's author, then
// the last replier when that is someone else), how many replies, what is new and how long ago.
struct ThreadStripContent {
    Q_GADGET
    QML_VALUE_TYPE(threadStripContent)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString countLabel MEMBER countLabel)
    Q_PROPERTY(bool news MEMBER news)
    Q_PROPERTY(QString newLabel MEMBER newLabel)
    Q_PROPERTY(QString timeLabel MEMBER timeLabel)
    Q_PROPERTY(QString rootAuthorId MEMBER rootAuthorId)
    Q_PROPERTY(QString rootAuthorName MEMBER rootAuthorName)
    Q_PROPERTY(QString rootAvatarUrl MEMBER rootAvatarUrl)
    Q_PROPERTY(QString lastAuthorId MEMBER lastAuthorId)
    Q_PROPERTY(QString lastAuthorName MEMBER lastAuthorName)
    Q_PROPERTY(QString lastAuthorAvatarUrl MEMBER lastAuthorAvatarUrl)

public:
    bool shown = false;
    QString countLabel;  // "3 ответа", "100+ ответов"
    bool news = false;   // the dot
    QString newLabel;    // empty when no count of new replies shows
    QString timeLabel;   // empty for none
    QString rootAuthorId;
    QString rootAuthorName;
    QString rootAvatarUrl;
    QString lastAuthorId;  // empty without a second avatar
    QString lastAuthorName;
    QString lastAuthorAvatarUrl;

    bool operator==(const ThreadStripContent &) const = default;
};

namespace timelinecontent {

// `delivery`: whether the row shows the delivery mark (the user's own message in a list).
MessageHeaderContent header(const Message &message, bool delivery);
// `target`: the answered message as the list knows it, or null.
ReplyPreviewContent reply(const QString &replyId, const Message *target);
ReactionChipsContent reactionChips(const Message &message);
// Shown only when the thread has replies. The time is worded against `now`; the last replier is
// named from `authorNames`, "?" when the list does not know the name.
ThreadStripContent threadStrip(const Message &message, const QString &currentUserId,
                               const QHash<QString, QString> &authorNames, const QDateTime &now);

} // namespace timelinecontent

} // namespace vintorra

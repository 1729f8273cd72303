// Notifications: the user's notification settings, mutes and push endpoints ("notify."), and the
// desktop pushes ("notification.push.") that follow what other families push: a new message to the
// members of its conversation, a call that starts ringing to its callees, a join decision to the
// person who asked to join; each only to users with a session registered as an endpoint. The service decides nothing about
// mutes or quiet hours when pushing: the client holds back what the user's settings say.
#include "core/utils/clock.h"
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/notify_store.h"
#include "families/space_store.h"

namespace vintorra::devservice {

namespace {

// Matched exactly, so "nothing" in lower case is refused. A user with no stored choice has
// ALL_MESSAGES, the default in NotifyStore::Preferences.
const QStringList kNotifyLevels{QStringLiteral("ALL_MESSAGES"), QStringLiteral("MENTIONS_ONLY"),
                                QStringLiteral("NOTHING")};

// Joins the two names and trims, so a missing part leaves no stray space: "Ann" and "" give "Ann".
// With both empty the lone space trims to nothing and author_name is used.
QString pushAuthorName(const QJsonObject &message) {
    const QString first = message.value("author_first_name").toString();
    const QString last = message.value("author_last_name").toString();
    const QString full = (first + QLatin1Char(' ') + last).trimmed();
    return full.isEmpty() ? message.value("author_name").toString() : full;
}

// The request handlers write preferences into NotifyStore; the push listener reads it just to
// learn whether the user has an endpoint. The lambdas registered in install capture this, so the
// object must live as long as the service can call them.
class NotifyFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        // NotifyStore is this family's own and is created here. The SpaceStore fetched below is
        // created by the space family's install, so this one counts on that having run.
        m_store = &service.stores().create<NotifyStore>(service.clock());
        m_conversations = &service.stores().get<ConversationStore>();
        m_spaces = &service.stores().get<SpaceStore>();

        service.handleSession(QStringLiteral("notify.settings.get"), [this](const ServiceRequest &r, const Caller &c) {
            const QString conversationId = textArg(r, "conversation_id");
            // There are two reply shapes: with a conversation_id, that conversation's merged
            // settings alone; without one, the global settings and the mutes still in force.
            if (!conversationId.isEmpty()) {
                r.reply({{"settings", m_store->conversationSettingsJson(c.user.id, conversationId)}});
                return;
            }
            QJsonArray mutes;
            for (const auto &mute : m_store->activeMutes(c.user.id)) mutes.append(m_store->muteJson(mute));
            r.reply({{"settings", m_store->globalSettingsJson(c.user.id)}, {"mutes", mutes}});
        });
        service.handleSession(QStringLiteral("notify.settings.update"), [this](const ServiceRequest &r, const Caller &c) {
            updateSettings(r, c);
        });
        service.handleSession(QStringLiteral("notify.mute.set"), [this](const ServiceRequest &r, const Caller &c) {
            setMute(r, c);
        });
        service.handleSession(QStringLiteral("notify.mute.clear"), [this](const ServiceRequest &r, const Caller &c) {
            const QString scopeId = textArg(r, "scope_id");
            if (scopeId.isEmpty()) return replyFailure(r, QStringLiteral("scope_id is required"), QStringLiteral("VALIDATION_ERROR"));
            // Mutes are keyed by scope id alone, so scope is not checked, just echoed in the push.
            // Clearing an id that has no mute removes nothing and still succeeds.
            m_store->of(c.user.id).mutes.remove(scopeId);
            r.reply({{"success", true}});
            m_service->pushToUser(c.user.id, QStringLiteral("notify.mute.updated"),
                                  {{"scope", textArg(r, "scope")}, {"scope_id", scopeId}, {"muted", false}});
        });
        service.handleSession(QStringLiteral("notify.push.endpoint.upsert"), [this](const ServiceRequest &r, const Caller &c) {
            if (textArg(r, "platform").isEmpty() || textArg(r, "transport").isEmpty() || textArg(r, "token").isEmpty())
                return replyFailure(r, QStringLiteral("platform, transport and token are required"),
                                    QStringLiteral("VALIDATION_ERROR"));
            // The session id is what is kept; platform, transport and token only have to be
            // non-empty. The ids form a set, so registering a session twice leaves one entry.
            m_store->of(c.user.id).endpointSessions.insert(c.session.id);
            r.reply({{"success", true}});
        });
        service.handleSession(QStringLiteral("notify.push.endpoint.deactivate"), [this](const ServiceRequest &r, const Caller &c) {
            // Removes the calling session alone; pushes to the user go on while another session is
            // still registered.
            m_store->of(c.user.id).endpointSessions.remove(c.session.id);
            r.reply({{"success", true}});
        });
        service.onPush([this](const QString &userId, const QString &type, const QJsonObject &payload) {
            // One registered session is enough to let the user's pushes through. The frame types
            // this family sends match none of the branches below, so a notification cannot set off
            // another.
            if (!m_store->hasEndpoint(userId)) return;
            if (type == QLatin1StringView("message.new")) pushMessage(userId, payload.value("message").toObject());
            else if (type == QLatin1StringView("voice.room_created_notification")) pushCall(userId, payload);
            else if (type == QLatin1StringView("space.join_approved")) pushJoinDecision(userId, payload, true);
            else if (type == QLatin1StringView("space.join_rejected")) pushJoinDecision(userId, payload, false);
        });
    }

private:
    void updateSettings(const ServiceRequest &r, const Caller &c) {
        const QString scope = textArg(r, "scope");
        const QString scopeId = textArg(r, "scope_id");
        if (scope != QLatin1StringView("CONVERSATION") || scopeId.isEmpty())
            return replyFailure(r, QStringLiteral("Only a conversation's settings can be changed"), QStringLiteral("VALIDATION_ERROR"));
        NotifyStore::Preferences &p = m_store->of(c.user.id);
        const QJsonValue level = r.payload().value("level");
        // A level that is absent or not a string leaves the stored one as it is. An unknown one is
        // refused before any setting is written, so the suppress flag sent with it is not applied
        // either.
        if (level.isString()) {
            if (!kNotifyLevels.contains(level.toString()))
                return replyFailure(r, QStringLiteral("Unknown level"), QStringLiteral("VALIDATION_ERROR"));
            p.conversationLevels.insert(scopeId, level.toString());
        }
        const QJsonValue suppress = r.payload().value("suppress_mentions_when_muted");
        if (suppress.isBool()) {
            p.conversationSuppress.insert(scopeId, suppress.toBool());
            // The contains check matters: operator[] on a missing key would insert a default Mute,
            // which has no end time, and so mute a conversation nobody muted.
            if (p.mutes.contains(scopeId)) p.mutes[scopeId].suppressMentions = suppress.toBool();
        }
        // Read after both writes, so the reply and the push carry the same merged state with the
        // new values in it.
        const QJsonObject settings = m_store->conversationSettingsJson(c.user.id, scopeId);
        r.reply({{"settings", settings}});
        // space_id is passed on as the request gave it; when the request has none, the value is
        // undefined and QJsonObject leaves the key out.
        m_service->pushToUser(c.user.id, QStringLiteral("notify.settings.updated"),
                              {{"scope", scope}, {"scope_id", scopeId}, {"space_id", r.payload().value("space_id")},
                               {"settings", settings}});
    }

    void setMute(const ServiceRequest &r, const Caller &c) {
        const QString scope = textArg(r, "scope");
        const QString scopeId = textArg(r, "scope_id");
        const QJsonValue seconds = r.payload().value("duration_seconds");
        if (scopeId.isEmpty() || (scope != QLatin1StringView("SPACE") && scope != QLatin1StringView("CONVERSATION")))
            return replyFailure(r, QStringLiteral("scope and scope_id are required"), QStringLiteral("VALIDATION_ERROR"));
        // Accepts 0, 60 and 3600; refuses -1, 1.5, the string "60" and a missing value.
        if (!seconds.isDouble() || seconds.toDouble() < 0 || seconds.toDouble() != std::floor(seconds.toDouble()))
            return replyFailure(r, QStringLiteral("duration_seconds must be a whole number of seconds"),
                                QStringLiteral("VALIDATION_ERROR"));
        NotifyStore::Mute mute{scope, scopeId, std::nullopt, r.payload().value("suppress_mentions_when_muted").toBool()};
        // Zero leaves until empty, which is a mute with no end. Otherwise the end is counted on
        // the same clock activeMutes compares with: 3600 at 10:00 ends at 11:00.
        if (const qint64 s = seconds.toInteger(); s > 0) mute.until = m_store->clock().now().addSecs(s);
        // Replaces an earlier mute of the same scope id whole, end time and suppress flag
        // included; durations do not add up.
        m_store->of(c.user.id).mutes.insert(scopeId, mute);
        const QJsonObject json = m_store->muteJson(mute);
        r.reply({{"mute", json}});
        m_service->pushToUser(c.user.id, QStringLiteral("notify.mute.updated"),
                              {{"scope", scope}, {"scope_id", scopeId}, {"muted", true}, {"mute", json}});
    }

    // One push per registered member for a message someone else wrote.
    void pushMessage(const QString &userId, const QJsonObject &message) {
        if (message.value("author_id").toString() == userId) return;
        const ConversationRecord *conversation = m_conversations->find(message.value("conversation_id").toString());
        if (!conversation) return;
        // The conversation whose name the title shows. For a thread it becomes the parent, or
        // stays the thread itself when the parent is not found; conversation_id in data is the
        // thread's id either way.
        const ConversationRecord *shownIn = conversation;
        QJsonObject data{{"conversation_id", conversation->id},
                         {"space_id", conversation->spaceId},
                         {"message_id", message.value("message_id").toString()}};
        if (conversation->isThread()) {
            data.insert("parent_conversation_id", conversation->parentId);
            if (const ConversationRecord *parent = m_conversations->find(conversation->parentId)) shownIn = parent;
        }
        // True when the array holds this user's id as a string; a missing array reads as empty and
        // gives false. It goes into data as text, not as a JSON boolean.
        bool mention = message.value("mentions").toArray().contains(QJsonValue(userId));
        data.insert("mention", mention ? QStringLiteral("true") : QStringLiteral("false"));
        const QString author = pushAuthorName(message);
        QString title = author;
        // Ann Lee writing in thread "Plan" of channel "dev" gives "Ann Lee в #dev (тред «Plan»)".
        // In a direct conversation the channel part is left out.
        if (!shownIn->isDirect) title += QStringLiteral(" в #") + shownIn->name;
        if (conversation->isThread()) title += QStringLiteral(" (тред «") + conversation->name + QStringLiteral("»)");
        m_service->pushToUser(userId, QStringLiteral("notification.push.message"),
                              {{"title", title}, {"body", message.value("text").toString()}, {"event_type", "message"},
                               {"data", data}});
    }

    // A call ringing for the user: the caller's name as the title.
    void pushCall(const QString &userId, const QJsonObject &notice) {
        const ConversationRecord *conversation = m_conversations->find(notice.value("conversation_id").toString());
        // Only a direct call calls someone. A room in a channel (a voice channel entered, a call
        // another platform's client starts in a text channel) calls nobody: its members see it in
        // their lists and on the channel's strip, and a call notification would ring every one of
        // them, the client taking it for a call to answer.
        if (!conversation || !notice.value("is_direct").toBool()) return;
        const QString callerId = notice.value("created_by").toString();
        const DevUser *caller = m_service->accounts().user(callerId);
        // The account's name comes first; created_by_username from the notice fills in when the
        // caller has no account here or both names are empty.
        QString title = caller ? (caller->firstName + QLatin1Char(' ') + caller->lastName).trimmed() : QString();
        if (title.isEmpty()) title = notice.value("created_by_username").toString();
        const QString body = QStringLiteral("Входящий звонок");
        m_service->pushToUser(userId, QStringLiteral("notification.push.call"),
                              {{"title", title},
                               {"body", body},
                               {"event_type", "call"},
                               {"data", QJsonObject{{"room_id", notice.value("room_id").toString()},
                                                    {"conversation_id", conversation->id},
                                                    {"space_id", conversation->spaceId}}}});
    }

    // The answer to the user's request to join a space.
    void pushJoinDecision(const QString &userId, const QJsonObject &decided, bool approved) {
        const QString spaceId = decided.value("space_id").toString();
        QJsonObject data{{"space_id", spaceId}, {"request_id", decided.value("request_id").toString()}};
        // The name is empty for an unknown space: space_name is then left out of data and the body
        // falls back to a general text. Otherwise "Design" gives "Пространство «Design»".
        const QString spaceName = m_spaces->nameOf(spaceId);
        if (!spaceName.isEmpty()) data.insert("space_name", spaceName);
        // Copied only when they are strings, so a null or missing reason leaves no key in data.
        for (const char *key : {"reason", "reason_code"})
            if (decided.value(QLatin1StringView(key)).isString()) data.insert(QLatin1StringView(key), decided.value(QLatin1StringView(key)));
        const QString title = approved ? QStringLiteral("Заявка одобрена") : QStringLiteral("Заявка отклонена");
        const QString body = spaceName.isEmpty() ? QStringLiteral("Откройте Quorvalin, чтобы посмотреть детали.")
                                                 : QStringLiteral("Пространство «") + spaceName + QStringLiteral("»");
        m_service->pushToUser(userId,
                              approved ? QStringLiteral("notification.push.join_approved")
                                       : QStringLiteral("notification.push.join_rejected"),
                              {{"title", title}, {"body", body}, {"data", data}});
    }

    // These pointers are set in install before the first handler is registered, which is why the
    // handlers use them without a null check.
    DevService *m_service = nullptr;
    NotifyStore *m_store = nullptr;
    SpaceStore *m_spaces = nullptr;
    ConversationStore *m_conversations = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeNotifyFamily() { return std::make_unique<NotifyFamily>(); }

} // namespace vintorra::devservice

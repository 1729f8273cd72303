// Messages: send, edit, delete, history pages (newest, before, after or changed since, around),
// read marks, mention marks, reactions and a space's reaction presets, and the mention search;
// every change pushes its frames to each person who can see the conversation.
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/message_store.h"
#include "families/store_answer.h"

namespace vintorra::devservice {

namespace {

class MessageFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        auto &conversations = service.stores().get<ConversationStore>();
        auto &spaces = service.stores().get<SpaceStore>();
        m_store = &service.stores().create<MessageStore>(conversations, spaces, service.accounts(), service.clock());
        MessageStore *store = m_store;
        // A larger first channel for trying search and paging (`--seed-messages`).
        if (const int count = qEnvironmentVariableIntValue("VINTORRA_DEVSERVICE_SEED_MESSAGES"); count > 0)
            store->setLargeSeedCount(count);
        conversations.onSeeded([store](const ConversationRecord &conversation, const QString &demoUserId) {
            store->seed(conversation, demoUserId);
        });
        conversations.setMessageSource(
            {[store](const QString &id, const QDateTime &after, const QString &viewer) { return store->messagesAfter(id, after, viewer); },
             [store](const QString &id, const QString &viewer) { return store->messageJson(id, viewer); }});

        // A message handed to an open connection of a member counts as delivered to that member, and
        // its author hears so; a member without a connection gets it later and is told of by the read
        // mark. Notices of the service have no author to tell.
        service.onPush([&service](const QString &userId, const QString &type, const QJsonObject &payload) {
            if (type != QLatin1String("message.new")) return;
            const QJsonObject message = payload.value(QLatin1String("message")).toObject();
            const QString author = message.value(QLatin1String("author_id")).toString();
            if (author.isEmpty() || author == userId || message.value(QLatin1String("is_system")).toBool()) return;
            if (service.connectionsOfUser(userId).isEmpty()) return;
            service.pushToUser(author, QStringLiteral("message.delivered"),
                               QJsonObject{{"message_id", message.value(QLatin1String("message_id"))},
                                           {"conversation_id", message.value(QLatin1String("conversation_id"))},
                                           {"recipient_id", userId},
                                           {"delivered_at", service.clock().now().toUTC().toString(Qt::ISODateWithMs)}});
        });

        using Store = MessageStore;
        using Op = std::function<Store::Outcome(Store &, const QString &, const QJsonObject &)>;
        const std::pair<const char *, Op> requests[] = {
            {"message.send", [](Store &s, const QString &c, const QJsonObject &p) { return s.send(c, p); }},
            {"message.edit", [](Store &s, const QString &c, const QJsonObject &p) { return s.edit(c, p); }},
            {"message.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.remove(c, p); }},
            {"message.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.list(c, p); }},
            {"message.mark_read", [](Store &s, const QString &c, const QJsonObject &p) { return s.markRead(c, p); }},
            {"message.mark_mention_read", [](Store &s, const QString &c, const QJsonObject &p) { return s.markMentionRead(c, p); }},
            {"message.reaction.toggle", [](Store &s, const QString &c, const QJsonObject &p) { return s.toggleReaction(c, p); }},
            {"message.reaction.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.reactions(c, p); }},
            {"message.reaction.list_batch", [](Store &s, const QString &c, const QJsonObject &p) { return s.reactionsBatch(c, p); }},
            {"message.reaction.presets", [](Store &s, const QString &c, const QJsonObject &p) { return s.presets(c, p); }},
            {"message.reaction.preset.upsert", [](Store &s, const QString &c, const QJsonObject &p) { return s.upsertPreset(c, p); }},
            {"message.poll.vote", [](Store &s, const QString &c, const QJsonObject &p) { return s.votePoll(c, p); }},
            {"message.poll.unvote", [](Store &s, const QString &c, const QJsonObject &p) { return s.unvotePoll(c, p); }},
            {"message.search_mentions", [](Store &s, const QString &c, const QJsonObject &p) { return s.searchMentions(c, p); }},
        };
        for (const auto &[type, op] : requests)
            service.handleSession(QString::fromLatin1(type), [this, op](const ServiceRequest &r, const Caller &c) { answer(r, c, op); });
    }

private:
    void answer(const ServiceRequest &request, const Caller &caller,
                const std::function<MessageStore::Outcome(MessageStore &, const QString &, const QJsonObject &)> &op) {
        answerWith(*m_service, request, [&] { return op(*m_store, caller.user.id, request.payload()); });
    }

    DevService *m_service = nullptr;
    MessageStore *m_store = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeMessageFamily() { return std::make_unique<MessageFamily>(); }

} // namespace vintorra::devservice

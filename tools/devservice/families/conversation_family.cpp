// Conversations and threads: the lists of a space, creation, renaming, deletion and access of
// conversations, direct chats, the incremental sync, and threads with their pins and titles; every
// change pushes its frames to the members who can see it.
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/store_answer.h"

namespace vintorra::devservice {

namespace {

// Binds the conversation and thread requests of the dev service to a ConversationStore. install
// creates the store over the space and account stores, lets new spaces reach it through
// spaceAdded, and registers one session handler per row of a request table. A handler goes through
// answer, which runs the row's store method with the caller's id and the request payload and hands
// the Outcome to answerWith. The family keeps no conversation data itself, only two pointers that
// install sets, so install has to run before a request is answered.
class ConversationFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        auto &spaces = service.stores().get<SpaceStore>();
        m_store = &service.stores().create<ConversationStore>(spaces, service.accounts(), service.clock());
        ConversationStore *store = m_store;
        // The callback captures the store pointer, not the family, and is registered once the
        // store exists. From then on a space that is added gets its first conversations through
        // spaceAdded.
        spaces.onSpaceAdded([store](const QString &spaceId, const QString &userId, bool demo) {
            store->spaceAdded(spaceId, userId, demo);
        });

        using Store = ConversationStore;
        using Op = std::function<Store::Outcome(Store &, const QString &, const QJsonObject &)>;
        // All rows share one signature, so const queries and changes to the store take the same
        // path. The lambdas only forward: checks of rights and payload sit in the store methods.
        const std::pair<const char *, Op> requests[] = {
            {"conversation.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.list(c, p); }},
            {"conversation.direct_list", [](Store &s, const QString &c, const QJsonObject &p) { return s.directList(c, p); }},
            {"conversation.create", [](Store &s, const QString &c, const QJsonObject &p) { return s.create(c, p); }},
            {"conversation.update", [](Store &s, const QString &c, const QJsonObject &p) { return s.update(c, p); }},
            {"conversation.delete", [](Store &s, const QString &c, const QJsonObject &p) { return s.remove(c, p); }},
            {"conversation.members", [](Store &s, const QString &c, const QJsonObject &p) { return s.members(c, p); }},
            {"conversation.access.manage",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.manageAccess(c, p); }},
            {"conversation.sync", [](Store &s, const QString &c, const QJsonObject &p) { return s.sync(c, p); }},
            {"conversation.attention_seen",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.attentionSeen(c, p); }},
            {"thread.get", [](Store &s, const QString &c, const QJsonObject &p) { return s.threadGet(c, p); }},
            {"thread.create", [](Store &s, const QString &c, const QJsonObject &p) { return s.threadCreate(c, p); }},
            {"thread.list", [](Store &s, const QString &c, const QJsonObject &p) { return s.threadList(c, p); }},
            {"thread.pin", [](Store &s, const QString &c, const QJsonObject &p) { return s.threadPin(c, p); }},
            {"thread.unpin", [](Store &s, const QString &c, const QJsonObject &p) { return s.threadUnpin(c, p); }},
            {"thread.update_title",
             [](Store &s, const QString &c, const QJsonObject &p) { return s.threadUpdateTitle(c, p); }},
        };
        // The handler copies op because the table is a local array that is gone when install
        // returns. It also captures this, so the family has to live as long as the service may
        // call its handlers.
        for (const auto &[type, op] : requests)
            service.handleSession(QString::fromLatin1(type),
                                  [this, op](const ServiceRequest &r, const Caller &c) { answer(r, c, op); });
    }

private:
    void answer(const ServiceRequest &request, const Caller &caller,
                const std::function<ConversationStore::Outcome(ConversationStore &, const QString &, const QJsonObject &)> &op) {
        // The acting user comes from the session's Caller, not from the payload, so a payload
        // field cannot change whose rights the store checks.
        answerWith(*m_service, request, [&] { return op(*m_store, caller.user.id, request.payload()); });
    }

    DevService *m_service = nullptr;
    ConversationStore *m_store = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeConversationFamily() { return std::make_unique<ConversationFamily>(); }

} // namespace vintorra::devservice

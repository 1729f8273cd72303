// Message search: "search.messages" over the messages the asking member can see (MessageSearch,
// with its own full-text index over the message store).
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/message_search.h"
#include "families/message_store.h"
#include "families/store_answer.h"

namespace vintorra::devservice {

namespace {

class SearchFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_search = &service.stores().create<MessageSearch>(service.stores().get<ConversationStore>(),
                                                           service.stores().get<MessageStore>(), service.clock());
        service.handleSession(QStringLiteral("search.messages"), [this](const ServiceRequest &r, const Caller &c) {
            answerWith(*m_service, r, [&] { return m_search->search(c.user.id, r.payload()); });
        });
    }

private:
    DevService *m_service = nullptr;
    MessageSearch *m_search = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeSearchFamily() { return std::make_unique<SearchFamily>(); }

} // namespace vintorra::devservice

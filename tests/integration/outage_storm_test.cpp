// What a broken network does to an open conversation. The client as the program composes it (every
// area's registrations, the real WebSocket client, connection manager and catch-up) has one channel
// open against the devservice in-process on loopback; its connection is cut again and again while
// another member writes. After each outage the open list must hold exactly what the service holds
// (nothing missing, nothing twice, in order) with the counters at nothing unread, whether the first
// live message after the reconnection arrives before or after the catch-up's page. Time is a
// ManualClock; only the loopback I/O runs on the event loop.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/message_store.h"

#include "domain/services/connection_manager.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/spaces_provider.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// The other member: a plain client that only writes.
struct Writer : MemberConnection {
    using MemberConnection::MemberConnection;

    void write(const QString &conversationId, const QString &text) {
        const QJsonObject reply = request(QStringLiteral("message.send"), QJsonObject{{"conversation_id", conversationId}, {"text", text}});
        ASSERT_FALSE(reply.contains("error")) << text.toStdString();
        ++written;
    }

    int written = 0;
};

class OutageStormTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    DevUser *alice = nullptr;
    DevUser *bob = nullptr;
    QString space;
    QString channel;
    std::unique_ptr<Writer> other;

    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        alice = &newVerifiedUser(service, "alice");
        bob = &newVerifiedUser(service, "bob");
        space = shareASpace(service, alice->id, {bob->id});
        const auto &conversations = service.stores().get<ConversationStore>();
        channel = conversations.list(alice->id, {{"space_id", space}}).payload.value("conversations").toArray().first()["conversation_id"].toString();
        ASSERT_FALSE(channel.isEmpty());
    }
    void TearDown() override {
        other.reset();
        endApp();
    }

    ConnectionManager &manager() { return locator.get<ConnectionManager>(); }
    MessagesProvider &messages() { return locator.get<MessagesProvider>(); }

    // Alice signs in and opens the channel, as the start screens and the conversation list do.
    void openTheChannel() {
        startApp(service.wsUrl().toString(), standardAreaModules());
        auto &auth = locator.get<AuthProvider>();
        ASSERT_TRUE(spinUntil([&] { return auth.state() == AuthState::unauthenticated; }));
        runTask(auth.login("alice@example.org", "password1"));
        ASSERT_EQ(auth.state(), AuthState::authenticated);
        auto &spaces = locator.get<SpacesProvider>();
        ASSERT_TRUE(advanceUntil([&] { return !spaces.spaces().isEmpty(); }, 10s));
        ASSERT_TRUE(spaces.selectSpace(space));
        auto &conversations = locator.get<ConversationsProvider>();
        runTask(conversations.loadConversations(space));
        conversations.selectConversation(channel);
        messages().activate();
        ASSERT_TRUE(advanceUntil([&] { return messages().currentConversationId() == channel && !messages().isLoading(); }, 10s));
        other = std::make_unique<Writer>(service, clock, *bob, locator.get<ApiConfig>());
    }

    // The ids of the channel's messages, newest first, as the service keeps them.
    QStringList serviceIds() {
        const auto &store = service.stores().get<MessageStore>();
        QStringList ids;
        QJsonObject query{{"conversation_id", channel}};
        for (;;) {
            const QJsonArray page = store.list(alice->id, query).payload.value("messages").toArray();
            for (const QJsonValue &m : page) ids << m["message_id"].toString();
            if (page.size() < MessageStore::kPageSize) return ids;
            query.insert("before_msg_index", page.last()["msg_index"].toInteger());
        }
    }
    QStringList shownIds() {
        QStringList ids;
        for (const Message &m : messages().messages()) ids << m.id;
        return ids;
    }
    bool inOrder() {
        const QList<Message> shown = messages().messages();
        for (qsizetype i = 1; i < shown.size(); ++i)
            if (shown.at(i - 1).msgIndex <= shown.at(i).msgIndex) return false;
        return true;
    }
    // Alice's unread count in the channel: on the service, and in the conversation list she sees.
    qint64 unreadOnService() {
        const auto &store = service.stores().get<ConversationStore>();
        for (const QJsonValue &c : store.list(alice->id, {{"space_id", space}}).payload.value("conversations").toArray())
            if (c["conversation_id"].toString() == channel) return c["unread_count"].toInteger(-1);
        return -1;
    }
    qint64 unreadShown() {
        for (const Conversation &c : locator.get<ConversationsProvider>().conversations())
            if (c.id == channel) return c.unreadCount;
        return -1;
    }

    // Cut, kept out for longer than the catch-up's minimum, let back in.
    void outage(int messagesMeanwhile, int number) {
        service.startOutage(alice->id);
        ASSERT_TRUE(spinUntil([&] { return manager().phase() != ConnectionPhase::connected; }));
        for (int i = 1; i <= messagesMeanwhile; ++i) other->write(channel, QStringLiteral("обрыв %1, сообщение %2").arg(number).arg(i));
        letTimePass(4s);
        service.endOutage();
        ASSERT_TRUE(advanceUntil([&] { return manager().phase() == ConnectionPhase::connected; }, 120s))
            << "outage " << number << " did not end";
    }
};

} // namespace

TEST_F(OutageStormTest, TwentyOutagesWhileAnotherMemberWritesLeaveTheListEqualToTheService) {
    openTheChannel();
    for (int i = 1; i <= 5; ++i) other->write(channel, QStringLiteral("до обрывов %1").arg(i));
    ASSERT_TRUE(advanceUntil([&] { return shownIds().size() == 5; }, 10s));

    for (int number = 1; number <= 20; ++number) {
        SCOPED_TRACE(number);
        outage(2 + number % 7, number);
        // The live message right after the reconnection: on even outages it is there before the
        // catch-up (which first waits a random pause of up to 5 s), on odd ones after it.
        const bool liveFirst = number % 2 == 0;
        if (liveFirst) {
            other->write(channel, QStringLiteral("сразу после обрыва %1").arg(number));
            ASSERT_TRUE(spinUntil([&] { return shownIds().first() == serviceIds().first(); }));
        }
        const bool caughtUp = advanceUntil([&] { return shownIds() == serviceIds(); }, 30s);
        ASSERT_TRUE(caughtUp) << "shown " << shownIds().size() << " of " << serviceIds().size() << " after outage " << number;
        if (!liveFirst) {
            other->write(channel, QStringLiteral("после догона %1").arg(number));
            ASSERT_TRUE(advanceUntil([&] { return shownIds() == serviceIds(); }, 10s));
        }
        EXPECT_TRUE(inOrder());
    }

    // Nothing missing, nothing twice, newest first; read up to the newest, as she had it open.
    const QStringList shown = shownIds();
    EXPECT_EQ(shown, serviceIds());
    EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
    EXPECT_EQ(shown.size(), other->written);
    ASSERT_TRUE(advanceUntil([&] { return unreadOnService() == 0 && unreadShown() == 0; }, 10s))
        << "unread on the service " << unreadOnService() << ", shown " << unreadShown();
}

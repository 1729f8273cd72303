/*
 * Gives message list tests a provider wired to the real repository, use cases and decoder, with
 * only the socket, the clock and the conversation link faked. A test fills the history, selects a
 * conversation, and the list's page requests go through the scripted client to the history's
 * pager. Pushed frames enter through the same client. Published events, change notifications and
 * link calls are recorded for the test to compare. Work is asynchronous, so a test pumps events,
 * and advances the manual clock for anything that waits on time, before it checks.
 */
#pragma once

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "data/repositories/message_repository_impl.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/messages/message_conversation_link.h"
#include "presentation/providers/messages/messages_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace vintorra::testing {

// A message as the service writes it.
inline QJsonObject messageJson(const QString &id, qint64 index, const QString &author = QStringLiteral("u2"),
                               const QString &conversation = QStringLiteral("c1"), const QString &text = QStringLiteral("hello")) {
    // Every message gets the same sent_at, so only msg_index orders them. Optional fields such as
    // "modified_at" are left for the test to insert.
    return {{"message_id", id},     {"conversation_id", conversation}, {"msg_index", index},
            {"author_id", author},  {"author_name", author},           {"text", text},
            {"sent_at", "2026-01-15T11:00:00Z"}, {"status", "sent"}};
}

// The histories the scripted service holds, oldest first per conversation, paged as the service
// pages them: newest first, at most 50, older than / newer than (or changed since) / around an index.
struct ScriptedHistory {
    // Paging walks these lists as they were appended and never sorts, so messages must be added in
    // rising index order.
    QHash<QString, QList<QJsonObject>> byConversation;
    int listRequests = 0;

    // Messages `first`..`last` by "u2" (ids "m<index>") appended to a conversation.
    void fill(const QString &conversation, qint64 first, qint64 last, const QString &author = QStringLiteral("u2")) {
        for (qint64 i = first; i <= last; ++i)
            byConversation[conversation].append(messageJson(QStringLiteral("m%1").arg(i), i, author, conversation));
    }
    void add(const QJsonObject &message) { byConversation[message.value("conversation_id").toString()].append(message); }

    QJsonObject page(const QJsonObject &payload) {
        ++listRequests;
        // An unknown conversation yields an empty list, and so a normal reply with no messages.
        const QList<QJsonObject> all = byConversation.value(payload.value("conversation_id").toString());
        const auto index = [](const QJsonObject &m) { return m.value("msg_index").toInteger(); };
        const qsizetype limit = payload.value("limit").toInteger(50);
        QList<QJsonObject> picked;
        // When a request carries several index keys, "after" wins over "around", and "around" over
        // "before".
        if (payload.contains("after_msg_index")) {
            // What follows the index, or what changed since the time (by its "modified_at"), oldest first.
            const qint64 after = payload.value("after_msg_index").toInteger();
            // Without a readable updated_since this time is invalid, and the index alone decides.
            const QDateTime since = QDateTime::fromString(payload.value("updated_since").toString(), Qt::ISODateWithMs);
            const auto changed = [&since](const QJsonObject &m) {
                return since.isValid() && QDateTime::fromString(m.value("modified_at").toString(), Qt::ISODateWithMs) > since;
            };
            // Taking from the oldest end lets a caller page forward: after 60 with 180 stored and
            // a limit of 50 gives 61..110. Changed messages at or below the index count towards
            // the limit too, so they can fill the page before any new one is reached.
            for (const QJsonObject &m : all)
                if ((index(m) > after || changed(m)) && picked.size() < limit) picked.append(m);
        } else if (payload.contains("around_msg_index")) {
            const qint64 around = payload.value("around_msg_index").toInteger();
            // The window is open below and closed above, which makes it exactly one page for an
            // even limit: around 100 with a limit of 50 gives 76..125.
            for (const QJsonObject &m : all)
                if (index(m) > around - limit / 2 && index(m) <= around + limit / 2) picked.append(m);
        } else {
            const std::optional<qint64> before =
                payload.contains("before_msg_index") ? std::optional(payload.value("before_msg_index").toInteger()) : std::nullopt;
            // Walks from the newest end but prepends, so picked stays oldest first as in the other
            // branches. Before 71 with a limit of 50 gives 21..70; with no index it is the newest
            // page.
            for (auto it = all.crbegin(); it != all.crend() && picked.size() < limit; ++it)
                if (!before || index(*it) < *before) picked.prepend(*it);
        }
        QJsonArray out;
        // All branches leave picked oldest first, so this one reversal puts every reply newest
        // first.
        for (auto it = picked.crbegin(); it != picked.crend(); ++it) out.append(*it);
        return {{"type", "message.list.response"}, {"payload", QJsonObject{{"messages", out}}}};
    }
};

// What the main list asks of the conversation state, recorded.
struct RecordingConversationLink final : MessageConversationLink {
    int countersCleared = 0;
    QStringList attentionSeen;
    QStringList selected;
    QStringList companionsDeleted;
    // Stays empty unless a test sets it, so creating a direct conversation yields nothing by
    // default.
    std::optional<Conversation> createdChat;
    QString error;

    void clearCountersIfActive() override { ++countersCleared; }
    void handleAttentionSeen(const QString &conversationId) override { attentionSeen.append(conversationId); }
    QCoro::Task<std::optional<Conversation>> createDirectConversation(QString, QString, QString) override { co_return createdChat; }
    QString errorText() const override { return error; }
    void selectConversation(const QString &conversationId, bool) override { selected.append(conversationId); }
    void markCompanionDeleted(const QString &conversationId) override { companionsDeleted.append(conversationId); }
};

// A MessagesProvider over the real repository, use cases and frame decoder, a scripted client and
// a ManualClock; the signed-in user is "me".
class MessagesFixture : public ::testing::Test {
protected:
    // Declaration order matters: members are built top down and destroyed bottom up. The clock
    // must exist before the client, decoder and repository that take it, and the provider must go
    // before the use cases and bus it was given.
    ManualClock clock;
    FakeWebSocketClient client{&clock};
    FrameRouter router{client};
    MessageFrameDecoder decoder{clock};
    ApiLogger logger{LogLevel::error};
    MessageRepositoryImpl repo{client, ApiConfig{}, logger, clock};
    LoadMessagesUseCase loadUseCase{repo};
    SendMessageUseCase sendUseCase{repo};
    EditMessageUseCase editUseCase{repo};
    DeleteMessageUseCase deleteUseCase{repo};
    SearchMentionsUseCase mentionSearchUseCase{repo};
    MarkMentionReadUseCase mentionReadUseCase{repo};
    ToggleReactionUseCase toggleUseCase{repo};
    GetMessageReactionsUseCase reactionsUseCase{repo};
    GetMessageReactionsBatchUseCase batchUseCase{repo};
    GetReactionPresetsUseCase presetsUseCase{repo};
    UpsertReactionPresetUseCase upsertUseCase{repo};
    MarkMessageReadUseCase markReadUseCase{repo};
    SyncMessagesUseCase syncUseCase{repo};
    EventBus bus;
    ScriptedHistory history;
    RecordingConversationLink link;
    QString me = QStringLiteral("me");
    std::unique_ptr<MessagesProvider> provider;
    QStringList events;
    Subscription eventLog;
    // Counts notifications from every list made by makeList, not just the provider, so compare it
    // with a value taken just before the step under test.
    int changes = 0;

    void SetUp() override {
        router.add(decoder);
        // Reads the history at request time, so messages filled in later, or a history reset to
        // empty, take effect on the next request.
        client.setHandler("message.list", [this](const FakeWebSocketClient::Request &r) { return history.page(r.payload.value_or(QJsonObject())); });
        // Subscribed before the first list exists, so nothing it publishes is missed.
        eventLog = bus.events(nullptr, [this](const AppEvent &event) { events.append(event.toString()); });
        provider = makeList(true);
        // Only the main list gets the link; further lists from makeList have none unless the test
        // sets it.
        provider->setConversationLink(&link);
    }

    // `full`: the registry's list (catch-up); otherwise a thread or voice-channel list.
    std::unique_ptr<MessagesProvider> makeList(bool full) {
        MessagesProvider::Dependencies deps{bus,          clock,          decoder,         loadUseCase,    sendUseCase,
                                            editUseCase,  deleteUseCase,  mentionSearchUseCase, mentionReadUseCase, toggleUseCase,
                                            reactionsUseCase, batchUseCase, presetsUseCase, upsertUseCase, markReadUseCase,
                                            {},           [this] { return me; }};
        // The lambda above reads me at each call, so a test can change the signed-in user after
        // the list is built.
        if (full) deps.syncMessages = &syncUseCase;
        auto list = std::make_unique<MessagesProvider>(std::move(deps));
        QObject::connect(list.get(), &MessagesProvider::changed, [this] { ++changes; });
        return list;
    }

    // The default space "s1" is the one the tests name in their catch-up events.
    Conversation conversation(const QString &id = QStringLiteral("c1"), const QString &space = QStringLiteral("s1")) {
        Conversation c;
        c.id = id;
        c.spaceId = space;
        c.name = QStringLiteral("General");
        return c;
    }

    // Binds the list to c1 and loads its newest page.
    void open(const QString &id = QStringLiteral("c1")) {
        // Selecting the conversation already bound requests nothing; to load it afresh, select
        // std::nullopt first.
        provider->setSelectedConversation(conversation(id));
        pumpEvents();
    }

    void push(const QString &type, const QJsonObject &payload) {
        // The pushed message is not added to the history, so a test that pages over it later must
        // add it there too.
        client.pushEvent(QJsonObject{{"type", type}, {"payload", payload}});
        pumpEvents();
    }

    QStringList ids() const {
        QStringList out;
        for (const Message &m : provider->messages()) out.append(m.id);
        return out;
    }
    const Message &message(const QString &id) const {
        const Message *m = provider->getMessageById(id);
        // Throwing fails the test with the missing id instead of dereferencing null.
        if (!m) throw std::logic_error(("no message " + id).toStdString());
        return *m;
    }
    QStringList eventsNamed(const QString &className) const {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(className + QLatin1Char('('))) out.append(e);
        return out;
    }
    QList<QJsonObject> payloadsOf(const QString &type) const {
        QList<QJsonObject> out;
        // A request without a payload still adds an empty object, so positions and size match the
        // requests.
        for (const auto &r : client.requestsOf(type)) out.append(r.payload.value_or(QJsonObject()));
        return out;
    }
};

} // namespace vintorra::testing

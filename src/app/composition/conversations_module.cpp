#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/conversation_frame_decoder.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/conversation_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/attention_seen_reporter.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/conversations/create_conversation_use_case.h"
#include "domain/use_cases/conversations/create_thread_use_case.h"
#include "domain/use_cases/conversations/delete_conversation_use_case.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "domain/use_cases/conversations/get_pinned_threads_use_case.h"
#include "domain/use_cases/conversations/get_thread_data_use_case.h"
#include "domain/use_cases/conversations/load_conversations_use_case.h"
#include "domain/use_cases/conversations/load_direct_chats_use_case.h"
#include "domain/use_cases/conversations/manage_conversation_access_use_case.h"
#include "domain/use_cases/conversations/pin_thread_use_case.h"
#include "domain/use_cases/conversations/unpin_thread_use_case.h"
#include "domain/use_cases/conversations/update_conversation_use_case.h"
#include "domain/use_cases/conversations/update_thread_title_use_case.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/conversations/active_thread_listener.h"
#include "presentation/providers/conversations/conversation_counter_coordinator.h"
#include "presentation/providers/conversations/conversation_message_list.h"
#include "presentation/providers/conversations/message_list_adapters.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/messages/message_list_factory.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/thread_provider.h"

namespace vintorra {

namespace {

// Told when it happens, not now: the area that reports attention may register after this one.
std::function<void(const QString &)> attentionSeenReporter(ServiceLocator &locator) {
    return [&locator](const QString &conversationId) {
        if (locator.isRegistered<AttentionSeenReporter>()) locator.get<AttentionSeenReporter>().reportAttentionSeen(conversationId);
    };
}

// Tells the service through the messages area's request, without waiting; a failure leaves the local
// clear standing.
class AttentionSeenThroughUseCase final : public AttentionSeenReporter {
public:
    explicit AttentionSeenThroughUseCase(MarkAttentionSeenUseCase &useCase) : m_useCase(useCase) {}
    void reportAttentionSeen(const QString &conversationId) override {
        spawn(report(m_useCase, conversationId), "AttentionSeenReporter.report");
    }

private:
    static QCoro::Task<> report(MarkAttentionSeenUseCase &useCase, QString conversationId) {
        co_await useCase.execute(std::move(conversationId));
    }
    MarkAttentionSeenUseCase &m_useCase;
};

// The messages area, registered before this one, holds the message lists: the registry's list shows
// the selected conversation and each opened thread gets one from its factory. Without that area the
// selection goes nowhere and threads open without a list.
void registerMessageLists(ServiceLocator &locator) {
    if (locator.isRegistered<ConversationMessageList>()) return;
    if (locator.isRegistered<MessagesProvider>())
        locator.registerSingleton<ConversationMessageList>(
            std::make_shared<ConversationMessageListAdapter>(locator.get<MessagesProvider>()));
    else
        locator.registerSingleton<ConversationMessageList>(std::make_shared<DetachedMessageList>());
    if (!locator.isRegistered<ThreadMessageListSource>() && locator.isRegistered<MessageListFactory>())
        locator.registerSingleton<ThreadMessageListSource>(
            std::make_shared<ThreadMessageListsFromFactory>(locator.get<MessageListFactory>()));
    if (!locator.isRegistered<AttentionSeenReporter>() && locator.isRegistered<MarkAttentionSeenUseCase>())
        locator.registerSingleton<AttentionSeenReporter>(
            std::make_shared<AttentionSeenThroughUseCase>(locator.get<MarkAttentionSeenUseCase>()));
}

} // namespace

// The conversations area: the conversation and thread requests, the lists of the current space with
// their counters and events, the open thread and the conversation information panel. The message
// lists it hands the selection to (and builds for threads) and the message frames its counters
// follow come from the messages area, registered before it.
void registerConversationsDependencies(ServiceLocator &locator) {
    auto &bus = locator.get<EventBus>();
    auto &clock = locator.get<Clock>();
    locator.registerSingleton<ConversationRepository>(std::make_shared<ConversationRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerUseCaseOn<LoadConversationsUseCase, ConversationRepository>(locator);
    registerUseCaseOn<LoadDirectChatsUseCase, ConversationRepository>(locator);
    registerUseCaseOn<CreateConversationUseCase, ConversationRepository>(locator);
    registerUseCaseOn<UpdateConversationUseCase, ConversationRepository>(locator);
    registerUseCaseOn<DeleteConversationUseCase, ConversationRepository>(locator);
    registerUseCaseOn<ManageConversationAccessUseCase, ConversationRepository>(locator);
    registerUseCaseOn<CreateThreadUseCase, ConversationRepository>(locator);
    registerUseCaseOn<GetPinnedThreadsUseCase, ConversationRepository>(locator);
    registerUseCaseOn<PinThreadUseCase, ConversationRepository>(locator);
    registerUseCaseOn<UnpinThreadUseCase, ConversationRepository>(locator);
    registerUseCaseOn<UpdateThreadTitleUseCase, ConversationRepository>(locator);
    registerUseCaseOn<GetThreadDataUseCase, ConversationRepository>(locator);
    registerUseCaseOn<GetConversationMembersUseCase, ConversationRepository>(locator);

    auto &frames = registerFrameDecoder<ConversationFrameDecoder>(locator);
    registerMessageLists(locator);
    ConversationsProvider::CurrentUserId currentUserId = [&locator]() -> std::optional<QString> {
        if (!locator.isRegistered<CurrentUserSource>()) return std::nullopt;
        const auto user = locator.get<CurrentUserSource>().currentUser();
        return user ? std::optional<QString>(user->userId) : std::nullopt;
    };
    auto provider = std::make_shared<ConversationsProvider>(
        ConversationsProvider::UseCases{locator.get<LoadConversationsUseCase>(), locator.get<LoadDirectChatsUseCase>(),
                                        locator.get<CreateConversationUseCase>(), locator.get<CreateThreadUseCase>(),
                                        locator.get<GetPinnedThreadsUseCase>(), locator.get<PinThreadUseCase>(),
                                        locator.get<UnpinThreadUseCase>(), locator.get<UpdateThreadTitleUseCase>(),
                                        locator.get<GetThreadDataUseCase>()},
        frames, bus, locator.get<StorageRepository>(), locator.get<ConversationMessageList>(), currentUserId,
        locator.get<ConnectionManager>(), clock);
    locator.registerSingleton<ConversationsProvider>(provider);
    joinSessionScope<ConversationsProvider>(locator);

    auto counters = std::make_shared<ConversationCounterCoordinator>(*provider, bus, attentionSeenReporter(locator), clock);
    locator.registerSingleton<ConversationCounterCoordinator>(counters);
    provider->setCounterCoordinator(counters.get());
    // New messages, reads, reactions and thread reply counts are the messages area's frames.
    if (locator.isRegistered<MessageFrameDecoder>()) provider->listenToMessageFrames(locator.get<MessageFrameDecoder>());
    if (MessagesProvider *messages = locator.find<MessagesProvider>()) {
        auto link = std::make_shared<ConversationsMessageLink>(*provider, *counters);
        locator.registerSingleton<MessageConversationLink>(link);
        messages->setConversationLink(link.get());
    }

    ThreadMessageListSource *threadLists =
        locator.isRegistered<ThreadMessageListSource>() ? &locator.get<ThreadMessageListSource>() : nullptr;
    auto threads = std::make_shared<ThreadProvider>(bus, attentionSeenReporter(locator), threadLists);
    locator.registerSingleton<ThreadProvider>(threads);
    locator.registerSingleton<ConversationInfoProvider>(
        std::make_shared<ConversationInfoProvider>(bus, &locator.get<GetConversationMembersUseCase>()));
    // The open thread (with its message list) and the information panel close at a sign-out. They
    // are right-hand panels that close one another, so they join as a hook rather than as holders
    // the start-up check would ask to be filled side by side.
    locator.get<SessionScope>().join(QStringLiteral("conversation panels"), [&locator]() -> QCoro::Task<> {
        locator.get<ThreadProvider>().closeThread();
        locator.get<ConversationInfoProvider>().close();
        return nothingToReset();
    });
    provider->setThreadProvider(threads.get());
    threads->setOnActiveThreadChanged([&locator](const std::optional<QString> &threadId) {
        if (locator.isRegistered<ActiveThreadListener>()) locator.get<ActiveThreadListener>().setActiveThread(threadId);
    });
}

} // namespace vintorra

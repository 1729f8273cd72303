/*
 * Wires message loading, sending, reactions, search and chat settings, and decides how message
 * lists are built. The registry's own list and those from the list factory both go through
 * `buildList`, which gathers their dependencies and keeps their current user up to date; two flags
 * choose the connection wait and the catch-up parts. Use cases and the registry's list are
 * factories, so they are made on first lookup, while repositories, the decoder and the settings
 * holder are made at once. Services of areas registered later are therefore looked up inside
 * lambdas, never directly during registration.
 */
#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/chat_settings_repository_impl.h"
#include "data/repositories/message_repository_impl.h"
#include "data/repositories/search_history_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "domain/use_cases/messages/message_use_cases.h"
#include "domain/use_cases/search/search_history_use_cases.h"
#include "domain/use_cases/search/search_messages_use_case.h"
#include "domain/use_cases/sync/sync_state_manager.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/messages/chat_settings_provider.h"
#include "presentation/providers/messages/message_list_factory.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/services/repository_attachment_files.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

namespace vintorra {

namespace {

// Gives a null pointer where `get` would be asked for an unregistered type. The caller does not
// own the result.
template <typename T>
T *optionalService(ServiceLocator &locator) {
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

// The conversation's members as the list names its authors; none on failure or without the
// conversations area (registered after this one, so looked up when asked).
QCoro::Task<std::optional<QList<MessageAuthor>>> conversationMembers(ServiceLocator &locator, QString conversationId) {
    // The id is taken by value so that the coroutine frame holds its own copy across the
    // suspension below; the locator is only referenced and must outlive the task.
    if (!locator.isRegistered<GetConversationMembersUseCase>()) co_return std::nullopt;
    const auto members = co_await locator.get<GetConversationMembersUseCase>().execute(std::move(conversationId));
    // A failed request gives `std::nullopt`, while a successful one with no members gives an empty
    // list, so the caller can tell "unknown" from "nobody".
    if (!members.isSuccess()) co_return std::nullopt;
    QList<MessageAuthor> authors;
    authors.reserve(members.value().size());
    // Keeps the order of the result and copies only id, name and avatar: three members give three
    // authors in the same sequence.
    for (const ConversationMember &member : members.value()) authors.append({member.userId, member.username, member.avatarUrl});
    co_return authors;
}

// Everything a message list needs from the registry; `full` for the registry's own list (catch-up).
MessagesProvider::Dependencies listDependencies(ServiceLocator &locator, bool withConnectionWait, bool full) {
    // Filled by position, so the entries must follow the field order of `Dependencies`. The last
    // two are functions because members and current user change during a list's life. The
    // connection manager and the two sync fields are not in this list; they are assigned by name
    // below when the flags ask for them.
    MessagesProvider::Dependencies deps{
        locator.get<EventBus>(),
        locator.get<Clock>(),
        locator.get<MessageFrameDecoder>(),
        locator.get<LoadMessagesUseCase>(),
        locator.get<SendMessageUseCase>(),
        locator.get<EditMessageUseCase>(),
        locator.get<DeleteMessageUseCase>(),
        locator.get<SearchMentionsUseCase>(),
        locator.get<MarkMentionReadUseCase>(),
        locator.get<ToggleReactionUseCase>(),
        locator.get<GetMessageReactionsUseCase>(),
        locator.get<GetMessageReactionsBatchUseCase>(),
        locator.get<GetReactionPresetsUseCase>(),
        locator.get<UpsertReactionPresetUseCase>(),
        locator.get<MarkMessageReadUseCase>(),
        [&locator](QString conversationId) { return conversationMembers(locator, std::move(conversationId)); },
        [&locator]() { return locator.isRegistered<AuthProvider>() ? locator.get<AuthProvider>().userId() : QString(); },
    };
    if (withConnectionWait) deps.connectionManager = optionalService<ConnectionManager>(locator);
    // The sync use case is required because this module registers it itself; the sync state
    // belongs elsewhere and may be null. Flags `(true, true)` fill all three extra fields,
    // `(false, false)` none.
    if (full) {
        deps.syncMessages = &locator.get<SyncMessagesUseCase>();
        deps.syncState = optionalService<SyncStateManager>(locator);
    }
    return deps;
}

std::unique_ptr<MessagesProvider> buildList(ServiceLocator &locator, bool withConnectionWait, bool full) {
    auto list = std::make_unique<MessagesProvider>(listDependencies(locator, withConnectionWait, full));
    if (locator.isRegistered<AuthProvider>()) {
        // Ownership moves to the caller, but the object's address does not change, so the raw
        // pointer stays right. Passing it as the connection's context makes Qt drop the connection
        // when the list is destroyed, so a closed thread list is not called on the next sign-in
        // change.
        MessagesProvider *raw = list.get();
        QObject::connect(&locator.get<AuthProvider>(), &AuthProvider::changed, raw, [raw] { raw->refreshCurrentUser(); });
    }
    return list;
}

} // namespace

// The messages area: the message requests and their use cases, the message event decoder, the
// registry's message list and the factory of thread and voice-channel lists, the chat settings.
void registerMessagesDependencies(ServiceLocator &locator) {
    locator.registerSingleton<MessageRepository>(std::make_shared<MessageRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>(), locator.get<Clock>()));

    // The clock is forwarded to the decoder's constructor. This has to precede the first list,
    // since `listDependencies` looks the decoder up.
    registerFrameDecoder<MessageFrameDecoder>(locator, locator.get<Clock>());

    // From here on each call only stores a factory; the repository is looked up when a use case is
    // first requested.
    registerUseCaseOn<LoadMessagesUseCase, MessageRepository>(locator);
    registerUseCaseOn<SendMessageUseCase, MessageRepository>(locator);
    registerUseCaseOn<EditMessageUseCase, MessageRepository>(locator);
    registerUseCaseOn<DeleteMessageUseCase, MessageRepository>(locator);
    registerUseCaseOn<SearchMentionsUseCase, MessageRepository>(locator);
    registerUseCaseOn<MarkMentionReadUseCase, MessageRepository>(locator);
    registerUseCaseOn<MarkMessageReadUseCase, MessageRepository>(locator);
    registerUseCaseOn<ToggleReactionUseCase, MessageRepository>(locator);
    registerUseCaseOn<GetMessageReactionsUseCase, MessageRepository>(locator);
    registerUseCaseOn<GetMessageReactionsBatchUseCase, MessageRepository>(locator);
    registerUseCaseOn<GetReactionPresetsUseCase, MessageRepository>(locator);
    registerUseCaseOn<UpsertReactionPresetUseCase, MessageRepository>(locator);
    registerUseCaseOn<MarkAttentionSeenUseCase, MessageRepository>(locator);
    registerUseCaseOn<SyncMessagesUseCase, MessageRepository>(locator);

    // Message search and its history on this device.
    registerUseCaseOn<SearchMessagesUseCase, MessageRepository>(locator);
    // History is built on the local storage repository and not on `MessageRepository`, so its
    // three use cases name a different dependency from the search itself.
    locator.registerSingleton<SearchHistoryRepository>(std::make_shared<SearchHistoryRepositoryImpl>(
        locator.get<StorageRepository>(), locator.get<Clock>(), locator.get<ApiLogger>()));
    registerUseCaseOn<GetSearchHistoryUseCase, SearchHistoryRepository>(locator);
    registerUseCaseOn<SaveSearchHistoryItemUseCase, SearchHistoryRepository>(locator);
    registerUseCaseOn<ClearSearchHistoryUseCase, SearchHistoryRepository>(locator);

    // Deferred on purpose: the checks for sign-in, connection and sync services run at the first
    // lookup, after later modules have had their turn. The unique pointer becomes shared here
    // because the registry hands out one common list.
    locator.registerFactory<MessagesProvider>(
        [&locator] { return std::shared_ptr<MessagesProvider>(buildList(locator, true, true)); });
    // Each call builds a separate list that the caller owns, without catch-up. These lists are not
    // in the registry, so the session scope entry below, which finds `MessagesProvider` there,
    // does not reach them.
    locator.registerSingleton<MessageListFactory>(std::make_shared<MessageListFactory>(
        [&locator](bool withConnectionWait) { return buildList(locator, withConnectionWait, false); }));

    // Nothing of the signed-out user's conversation stays in the list.
    joinSessionScope<MessagesProvider>(locator);

    locator.registerSingleton<ChatSettingsRepository>(std::make_shared<ChatSettingsRepositoryImpl>(locator.get<StorageRepository>()));
    // Made at once, so the settings repository has to be registered on the line before.
    locator.registerSingleton<ChatSettingsProvider>(std::make_shared<ChatSettingsProvider>(locator.get<ChatSettingsRepository>()));
    // The kinds of bot content the timeline shows under a message's text: none until a feature that
    // brings one adds it at its own registration, before any view exists.
    locator.registerSingleton<BotContentKinds>(std::make_shared<BotContentKinds>());
    // The files of messages come through the file repository the users module registers.
    locator.registerFactory<AttachmentFiles>(
        [&locator] { return std::make_shared<RepositoryAttachmentFiles>(locator.get<FileRepository>()); });
}

} // namespace vintorra

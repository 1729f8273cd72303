/*
 * Builds the integrations area in repeated blocks: a repository made at once, factories for the
 * use cases that share it, a holder that pulls those use cases straight away, and a session scope
 * entry for sign-out. One frame decoder, added to the router first, goes to the webhook, bot,
 * outgoing webhook and poll holders; the interactive part works over an HTTP client and takes no
 * decoder. Repositories and holders are constructed during registration, so the socket client,
 * config, logger, event bus, clock, frame router and session scope must already be in the
 * registry.
 */
#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/utils/clock.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/integration_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/datasources/http/integration_http_client.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "data/repositories/integration_interactive_repository_impl.h"
#include "data/repositories/integration_outgoing_webhook_repository_impl.h"
#include "data/repositories/integration_poll_repository_impl.h"
#include "data/repositories/integration_webhook_repository_impl.h"
#include "domain/use_cases/integration/create_bot_use_case.h"
#include "domain/use_cases/integration/create_webhook_use_case.h"
#include "domain/use_cases/integration/delete_bot_use_case.h"
#include "domain/use_cases/integration/delete_webhook_use_case.h"
#include "domain/use_cases/integration/get_delivery_logs_use_case.h"
#include "domain/use_cases/integration/interactive_use_cases.h"
#include "domain/use_cases/integration/invite_bot_to_conversation_use_case.h"
#include "domain/use_cases/integration/list_bots_use_case.h"
#include "domain/use_cases/integration/list_webhooks_use_case.h"
#include "domain/use_cases/integration/load_commands_use_case.h"
#include "domain/use_cases/integration/outgoing/create_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/delete_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/get_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/list_outgoing_deliveries_use_case.h"
#include "domain/use_cases/integration/outgoing/list_outgoing_webhooks_use_case.h"
#include "domain/use_cases/integration/outgoing/rotate_outgoing_signing_secret_use_case.h"
#include "domain/use_cases/integration/outgoing/test_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/outgoing/update_outgoing_webhook_use_case.h"
#include "domain/use_cases/integration/regenerate_bot_token_use_case.h"
#include "domain/use_cases/integration/rotate_webhook_token_use_case.h"
#include "domain/use_cases/integration/test_webhook_use_case.h"
#include "domain/use_cases/integration/toggle_webhook_use_case.h"
#include "domain/use_cases/integration/update_bot_use_case.h"
#include "domain/use_cases/integration/update_webhook_use_case.h"
#include "domain/use_cases/integration/vote_poll_use_cases.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/providers/integration_polls_provider.h"
#include "presentation/providers/integration_webhooks_provider.h"
#include "presentation/providers/interactive_provider.h"
#include "presentation/widgets/botcontent/bot_rich_content.h"
#include "presentation/widgets/botcontent/interactive_blocks_model.h"
#include "presentation/widgets/botcontent/poll_card_model.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

namespace vintorra {

namespace {

// Makes the implementation immediately, not at first lookup, and stores it under the interface
// type, which is the key the use case factories ask for. It fits only implementations whose
// constructor takes exactly socket client, config and logger, in that order.
template <typename Repository, typename Impl>
void registerIntegrationRepository(ServiceLocator &locator) {
    locator.registerSingleton<Repository>(
        std::make_shared<Impl>(locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
}

// The unnamed pointer is never read; it only carries a type. Explicit template arguments all go
// into the `UseCases` pack, so `Repository` has to be deduced from a function argument, and a bare
// `nullptr` would give it no type. With `VotePollUseCase, UnvotePollUseCase` and a null `const
// IntegrationPollRepository *`, the fold makes two calls, left to right, each registering a
// factory that looks up `IntegrationPollRepository`.
template <typename... UseCases, typename Repository>
void registerIntegrationUseCases(ServiceLocator &locator, const Repository *) {
    (registerUseCaseOn<UseCases, Repository>(locator), ...);
}

} // namespace

// The integrations area: the bots, incoming and outgoing webhooks of a space (their repositories,
// use cases and the three holders, which hear the service's integration events from start-up on,
// whether or not a screen shows them) and the command list the composer offers after "/". The
// holders are made here, not on first use, so no event is missed; each empties on sign-out.
void registerIntegrationDependencies(ServiceLocator &locator) {
    // The reference stays valid after this call because the registry shares ownership of the
    // decoder. The holders below receive its address, so they all listen to the same instance the
    // router feeds.
    auto &decoder = registerFrameDecoder<IntegrationFrameDecoder>(locator);
    registerIntegrationRepository<IntegrationWebhookRepository, IntegrationWebhookRepositoryImpl>(locator);
    registerIntegrationRepository<IntegrationBotRepository, IntegrationBotRepositoryImpl>(locator);
    registerIntegrationRepository<IntegrationOutgoingWebhookRepository, IntegrationOutgoingWebhookRepositoryImpl>(locator);

    // These are factories, so nothing is built yet; the holder's constructor arguments just below
    // run them, which is why the repository and this call must both come first.
    registerIntegrationUseCases<CreateWebhookUseCase, ListWebhooksUseCase, DeleteWebhookUseCase, ToggleWebhookUseCase,
                                TestWebhookUseCase, RotateWebhookTokenUseCase, UpdateWebhookUseCase, GetDeliveryLogsUseCase>(
        locator, static_cast<const IntegrationWebhookRepository *>(nullptr));
    // The use cases are passed by position in the order `WebhookUseCases` declares its fields,
    // which differs from the registration order above. A new use case needs a factory above and
    // its place in this list.
    locator.registerSingleton<IntegrationWebhooksProvider>(std::make_shared<IntegrationWebhooksProvider>(
        WebhookUseCases{locator.get<ListWebhooksUseCase>(), locator.get<CreateWebhookUseCase>(),
                        locator.get<UpdateWebhookUseCase>(), locator.get<ToggleWebhookUseCase>(),
                        locator.get<DeleteWebhookUseCase>(), locator.get<RotateWebhookTokenUseCase>(),
                        locator.get<TestWebhookUseCase>(), locator.get<GetDeliveryLogsUseCase>()},
        &decoder));
    joinSessionScope<IntegrationWebhooksProvider>(locator);

    // `LoadCommandsUseCase` belongs to this group because it runs on the bot repository too,
    // although it serves the composer's command list and not bot management.
    registerIntegrationUseCases<CreateBotUseCase, ListBotsUseCase, UpdateBotUseCase, DeleteBotUseCase,
                                RegenerateBotTokenUseCase, InviteBotToConversationUseCase, LoadCommandsUseCase>(
        locator, static_cast<const IntegrationBotRepository *>(nullptr));
    // Six use cases travel inside `BotUseCases`; the command loader is a separate constructor
    // argument, so the seven factories above are all used here.
    locator.registerSingleton<IntegrationBotsProvider>(std::make_shared<IntegrationBotsProvider>(
        BotUseCases{locator.get<ListBotsUseCase>(), locator.get<CreateBotUseCase>(), locator.get<UpdateBotUseCase>(),
                    locator.get<DeleteBotUseCase>(), locator.get<RegenerateBotTokenUseCase>(),
                    locator.get<InviteBotToConversationUseCase>()},
        locator.get<LoadCommandsUseCase>(), &decoder));
    joinSessionScope<IntegrationBotsProvider>(locator);

    registerIntegrationUseCases<CreateOutgoingWebhookUseCase, ListOutgoingWebhooksUseCase, GetOutgoingWebhookUseCase,
                                UpdateOutgoingWebhookUseCase, DeleteOutgoingWebhookUseCase, TestOutgoingWebhookUseCase,
                                RotateOutgoingSigningSecretUseCase, ListOutgoingDeliveriesUseCase>(
        locator, static_cast<const IntegrationOutgoingWebhookRepository *>(nullptr));
    // Same block shape as the two holders above: eight factories, eight positional fields, and the
    // shared decoder last.
    locator.registerSingleton<IntegrationOutgoingWebhooksProvider>(std::make_shared<IntegrationOutgoingWebhooksProvider>(
        OutgoingWebhookUseCases{locator.get<ListOutgoingWebhooksUseCase>(), locator.get<GetOutgoingWebhookUseCase>(),
                                locator.get<CreateOutgoingWebhookUseCase>(), locator.get<UpdateOutgoingWebhookUseCase>(),
                                locator.get<DeleteOutgoingWebhookUseCase>(), locator.get<RotateOutgoingSigningSecretUseCase>(),
                                locator.get<TestOutgoingWebhookUseCase>(), locator.get<ListOutgoingDeliveriesUseCase>()},
        &decoder));
    joinSessionScope<IntegrationOutgoingWebhooksProvider>(locator);

    // Polls in messages: the reader's votes and everyone's counts, followed from start-up on
    // ("message.poll.updated" reaches every member), whether or not a poll is on screen.
    registerIntegrationRepository<IntegrationPollRepository, IntegrationPollRepositoryImpl>(locator);
    registerIntegrationUseCases<VotePollUseCase, UnvotePollUseCase>(locator, static_cast<const IntegrationPollRepository *>(nullptr));
    // The user id is passed as a function and not as a value, so it is read when the holder asks
    // and follows a later sign-in or change of account. Without an `AuthProvider` it yields an
    // empty string. The lambda keeps a reference to the locator, which therefore has to outlive
    // the holder.
    locator.registerSingleton<IntegrationPollsProvider>(std::make_shared<IntegrationPollsProvider>(
        locator.get<VotePollUseCase>(), locator.get<UnvotePollUseCase>(), locator.get<EventBus>(),
        [&locator] { return locator.isRegistered<AuthProvider>() ? locator.get<AuthProvider>().userId() : QString(); },
        &decoder));
    joinSessionScope<IntegrationPollsProvider>(locator);

    // Presses of bot buttons and selects, over the service's HTTPS side with the reader's token.
    locator.registerSingleton<IntegrationHttpClient>(std::make_shared<IntegrationHttpClient>(
        locator.get<ApiConfig>(),
        [&locator]() -> std::optional<QString> {
            // Looked up on each call, so the client gets the token stored at that moment and not
            // the one present at registration. Without a token store the result is `std::nullopt`,
            // which is distinct from an empty token.
            return locator.isRegistered<AuthTokenStore>() ? locator.get<AuthTokenStore>().getAccessToken() : std::nullopt;
        },
        locator.get<ApiLogger>(), locator.get<Clock>()));
    // Registered by hand because this implementation is built on the HTTP client and logger, not
    // on the three socket arguments that `registerIntegrationRepository` passes.
    locator.registerSingleton<IntegrationInteractiveRepository>(std::make_shared<IntegrationInteractiveRepositoryImpl>(
        locator.get<IntegrationHttpClient>(), locator.get<ApiLogger>()));
    registerIntegrationUseCases<ClickInteractiveElementUseCase, SubmitInteractiveModalUseCase>(
        locator, static_cast<const IntegrationInteractiveRepository *>(nullptr));
    // This holder is wired to the event bus and clock and gets no frame decoder, unlike the four
    // before it.
    locator.registerSingleton<InteractiveProvider>(std::make_shared<InteractiveProvider>(
        locator.get<ClickInteractiveElementUseCase>(), locator.get<EventBus>(), locator.get<SubmitInteractiveModalUseCase>(),
        locator.get<Clock>()));
    joinSessionScope<InteractiveProvider>(locator);

    // What bots put into their messages, under each message's text: a poll and interactive blocks
    // have views of their own; the rest (an agent run's status, rich attachments and blocks) is
    // the rich content view's.
    if (locator.isRegistered<BotContentKinds>()) {
        // The kinds object is created empty by the messages area, which runs earlier in the fixed
        // module order. In a registry set up without that area the check above skips all three
        // additions, and the rest of the integrations still work.
        pollcard::addKind(locator.get<BotContentKinds>());
        interactiveblocks::addKind(locator.get<BotContentKinds>());
        botcontent::addKind(locator.get<BotContentKinds>());
    }
}

} // namespace vintorra

/*
 * Builds a whole integration stack in one object: three repositories over one WebSocketClient, the
 * use cases on top of them, and three bundles that hand the use cases on. A test scripts the
 * client, constructs the set, and passes bots(), webhooks() or outgoing() to the holder it wants
 * to exercise. Calls then run through the real use case and repository down to the scripted
 * client, so request building and reply parsing are exercised too.
 */
#pragma once

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "data/repositories/integration_bot_repository_impl.h"
#include "data/repositories/integration_outgoing_webhook_repository_impl.h"
#include "data/repositories/integration_webhook_repository_impl.h"
#include "domain/use_cases/integration/create_bot_use_case.h"
#include "domain/use_cases/integration/create_webhook_use_case.h"
#include "domain/use_cases/integration/delete_bot_use_case.h"
#include "domain/use_cases/integration/delete_webhook_use_case.h"
#include "domain/use_cases/integration/get_delivery_logs_use_case.h"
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
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/providers/integration_webhooks_provider.h"

#include "fake_websocket_client.h"

namespace vintorra::testing {

// The real integration repositories and use cases over a test's scripted client, from which the
// three holders are built as the integrations module builds them.
struct IntegrationUseCaseSet {
    // Declaration order matters in this struct, since C++ initialises members from top to bottom.
    // The constructor hands config to each repository, and the use cases below take the
    // repositories in their initialisers. Moving config or a repository further down would pass on
    // an object that isn't constructed yet.
    ApiConfig config;
    IntegrationBotRepositoryImpl botRepo;
    IntegrationWebhookRepositoryImpl webhookRepo;
    IntegrationOutgoingWebhookRepositoryImpl outgoingRepo;

    // The use cases need no mention in the constructor: these default initialisers run after the
    // repositories are built. Those in this group share botRepo, so they all work on the same
    // repository instance.
    ListBotsUseCase listBots{botRepo};
    CreateBotUseCase createBot{botRepo};
    UpdateBotUseCase updateBot{botRepo};
    DeleteBotUseCase deleteBot{botRepo};
    RegenerateBotTokenUseCase regenerateToken{botRepo};
    InviteBotToConversationUseCase invite{botRepo};
    // Not part of the bots() bundle; code that needs it takes this member directly.
    LoadCommandsUseCase loadCommands{botRepo};

    // Incoming webhooks, all over webhookRepo; the outgoing ones further down have a repository of
    // their own.
    ListWebhooksUseCase listWebhooks{webhookRepo};
    CreateWebhookUseCase createWebhook{webhookRepo};
    UpdateWebhookUseCase updateWebhook{webhookRepo};
    ToggleWebhookUseCase toggleWebhook{webhookRepo};
    DeleteWebhookUseCase deleteWebhook{webhookRepo};
    RotateWebhookTokenUseCase rotateWebhookToken{webhookRepo};
    TestWebhookUseCase testWebhook{webhookRepo};
    GetDeliveryLogsUseCase deliveryLogs{webhookRepo};

    ListOutgoingWebhooksUseCase listOutgoing{outgoingRepo};
    GetOutgoingWebhookUseCase getOutgoing{outgoingRepo};
    CreateOutgoingWebhookUseCase createOutgoing{outgoingRepo};
    UpdateOutgoingWebhookUseCase updateOutgoing{outgoingRepo};
    DeleteOutgoingWebhookUseCase deleteOutgoing{outgoingRepo};
    RotateOutgoingSigningSecretUseCase rotateOutgoingSecret{outgoingRepo};
    TestOutgoingWebhookUseCase testOutgoing{outgoingRepo};
    ListOutgoingDeliveriesUseCase outgoingDeliveries{outgoingRepo};

    // The set owns its config but neither the client nor the logger, which the caller provides and
    // passes by reference. All three repositories get the same client, so one script covers
    // requests from every area.
    IntegrationUseCaseSet(WebSocketClient &client, const ApiLogger &logger)
        : botRepo(client, config, logger), webhookRepo(client, config, logger), outgoingRepo(client, config, logger) {}

    // The braces fill the bundle by position, so this order has to follow the order BotUseCases
    // expects. A use case added to that type needs a member above and a place here.
    BotUseCases bots() { return {listBots, createBot, updateBot, deleteBot, regenerateToken, invite}; }
    WebhookUseCases webhooks() {
        return {listWebhooks, createWebhook, updateWebhook, toggleWebhook, deleteWebhook, rotateWebhookToken, testWebhook,
                deliveryLogs};
    }
    // Filled by position like the other two bundles, with the delivery list last.
    OutgoingWebhookUseCases outgoing() {
        return {listOutgoing, getOutgoing, createOutgoing, updateOutgoing, deleteOutgoing, rotateOutgoingSecret, testOutgoing,
                outgoingDeliveries};
    }
};

} // namespace vintorra::testing

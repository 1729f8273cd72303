/*
 * Fills the service registry with the repositories, use cases, frame decoders and state holders
 * behind spaces, members, tags, invites and space activity. Use cases go in mostly as factories
 * that resolve their dependency at the first lookup, while repositories and holders are built on
 * the spot, and building a holder runs the factories of the use cases it takes. The work has three
 * stages: the signed-in user's space-tags request, then the main registration, which looks that
 * request up, then the invite-join flow, which needs the space holder and invite use cases of the
 * second stage. Creation order matters because a registry reset destroys objects in reverse.
 */
#include "composition/spaces_module.h"

#include "core/config/api_config.h"
#include "composition/module_helpers.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "composition/module_helpers.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/invitation_frame_decoder.h"
#include "data/datasources/websocket/space_frame_decoder.h"
#include "data/datasources/websocket/space_tag_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "data/repositories/space_invite_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "data/repositories/user_space_tags_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/invites/invite_use_cases.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "domain/use_cases/spaces/get_space_tags_use_case.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"
#include "domain/use_cases/spaces/member_inviter.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/invites/invite_flow_bindings.h"
#include "presentation/providers/invites/space_invite_join_provider.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/navigation/desktop_deep_link_handler.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/navigation/spaces_provider_list_source.h"

namespace vintorra {

namespace {

// Registers a factory under the use case's own type. The dependency is looked up when the factory
// runs, not here, so it may be registered later as long as it is present before the first get;
// otherwise that get throws. The registry caches the result, so later lookups return the same
// object.
template <typename UseCase, typename Dependency>
void registerSpaceUseCase(ServiceLocator &locator) {
    locator.registerFactory<UseCase>([&locator] { return std::make_shared<UseCase>(locator.get<Dependency>()); });
}

// The invite and join-request requests and their fifteen use cases; e-mail invitations reach the
// members holder through MemberInviter.
void registerInviteUseCases(ServiceLocator &locator, WebSocketClient &client, ApiConfig &config, ApiLogger &logger,
                            Clock &clock) {
    // Stored under the interface type, since the factories below ask for SpaceInviteRepository;
    // registering it under the implementation type would make their lookups throw.
    locator.registerSingleton<SpaceInviteRepository>(
        std::make_shared<SpaceInviteRepositoryImpl>(client, config, logger, clock));
    registerSpaceUseCase<GetPendingInvitationsUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<InviteMemberUseCase, SpaceInviteRepository>(locator);
    // Goes through the registry to the cached InviteMemberUseCase instead of constructing a second
    // one, so asking for MemberInviter first also creates the use case under its own key.
    locator.registerFactory<MemberInviter>(
        [&locator] { return unownedService<MemberInviter>(locator.get<InviteMemberUseCase>()); });
    registerSpaceUseCase<ListSpaceInviteLinksUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<GenerateSpaceInviteLinkUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<RevokeSpaceInviteLinkUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<UpdateSpaceInviteLinkUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<UpdateAllowInviteLinksUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<ListSpaceJoinRequestsUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<ApproveSpaceJoinRequestUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<RejectSpaceJoinRequestUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<BulkApproveSpaceJoinRequestsUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<PreviewSpaceInviteLinkUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<JoinSpaceInviteLinkUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<RequestSpaceInviteJoinUseCase, SpaceInviteRepository>(locator);
    registerSpaceUseCase<CancelSpaceInviteJoinRequestUseCase, SpaceInviteRepository>(locator);
}

} // namespace

void registerUserSpaceTagsDependencies(ServiceLocator &locator) {
    // Built at once, so the client, configuration and logger must already be registered; a missing
    // one throws std::logic_error here.
    locator.registerSingleton<UserSpaceTagsRepository>(std::make_shared<UserSpaceTagsRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>()));
    registerSpaceUseCase<GetUserSpaceTagsUseCase, UserSpaceTagsRepository>(locator);
    // The returned reference is dropped on purpose: the call makes the factory run now. The use
    // case is thereby recorded in the creation order right after its repository, and a reset
    // destroys it before that repository.
    locator.get<GetUserSpaceTagsUseCase>();
}

void registerSpacesDependencies(ServiceLocator &locator) {
    // These lookups come before any registration in this function, so if one of the types is
    // missing the exception leaves no half-registered spaces area behind. The references point at
    // objects owned by the registry and stay valid until it is reset or the entry is replaced.
    auto &client = locator.get<WebSocketClient>();
    auto &config = locator.get<ApiConfig>();
    auto &logger = locator.get<ApiLogger>();
    auto &bus = locator.get<EventBus>();
    auto &storage = locator.get<StorageRepository>();
    auto &connection = locator.get<ConnectionManager>();
    auto &clock = locator.get<Clock>();
    auto &userSpaceTags = locator.get<GetUserSpaceTagsUseCase>();
    // The decoders are registered ahead of the holders because the returned references are
    // constructor arguments below: SpacesProvider takes the space and invitation decoders,
    // SpaceTagsProvider the tag decoder.
    auto &spaceFrames = registerFrameDecoder<SpaceFrameDecoder>(locator);
    auto &invitationFrames = registerFrameDecoder<InvitationFrameDecoder>(locator);
    // The account flows wait on the invitation notices through a domain interface.
    locator.registerSingleton<InvitationActivationFeed>(unownedService<InvitationActivationFeed>(invitationFrames));
    auto &tagFrames = registerFrameDecoder<SpaceTagFrameDecoder>(locator);

    locator.registerSingleton<SpaceRepository>(std::make_shared<SpaceRepositoryImpl>(client, config, logger));
    registerSpaceUseCase<LoadSpacesUseCase, SpaceRepository>(locator);
    registerSpaceUseCase<CreateSpaceUseCase, SpaceRepository>(locator);
    registerSpaceUseCase<UpdateSpaceUseCase, SpaceRepository>(locator);
    // Unlike its neighbours, this one depends on AvatarUploader, which the profile registration
    // supplies. The lookup waits for the first get of UploadSpaceAvatarUseCase, and nothing in
    // this function triggers it.
    registerSpaceUseCase<UploadSpaceAvatarUseCase, AvatarUploader>(locator);
    registerSpaceUseCase<GetSpaceMembersUseCase, SpaceRepository>(locator);
    // Must run before the members and invites holders are built below, since they resolve
    // MemberInviter and the invite use cases while being constructed.
    registerInviteUseCases(locator, client, config, logger, clock);
    registerSpaceUseCase<GetSpaceTagsUseCase, SpaceRepository>(locator);
    registerSpaceUseCase<GetSpaceTagAssignmentsUseCase, SpaceRepository>(locator);
    registerSpaceUseCase<GetSpacePermissionsCatalogUseCase, SpaceRepository>(locator);
    registerSpaceUseCase<ManageSpaceTagUseCase, SpaceRepository>(locator);

    locator.registerSingleton<SpaceActivityRepository>(std::make_shared<SpaceActivityRepositoryImpl>(client, config, logger));
    registerSpaceUseCase<LoadSpaceActivityUseCase, SpaceActivityRepository>(locator);

    // The get in the argument list runs the LoadSpaceActivityUseCase factory before the holder is
    // registered. The use case therefore precedes the holder in the creation order, and on reset
    // the holder goes first, while the use case it was given still exists. The other holders below
    // follow the same pattern.
    locator.registerSingleton<CrossSpaceActivityProvider>(
        std::make_shared<CrossSpaceActivityProvider>(bus, locator.get<LoadSpaceActivityUseCase>(), connection, clock));
    joinSessionScope<CrossSpaceActivityProvider>(locator);
    locator.registerSingleton<SpacesProvider>(std::make_shared<SpacesProvider>(
        connection, locator.get<CreateSpaceUseCase>(), bus, locator.get<LoadSpacesUseCase>(), storage, spaceFrames,
        invitationFrames, clock));
    joinSessionScope<SpacesProvider>(locator);
    // isRegistered also counts a factory that has not run yet, so the registration made by
    // registerInviteUseCases is enough to take the first branch, and get then creates the inviter.
    // The holder takes a pointer, so absence can be expressed as null, whereas get would throw for
    // an unregistered type.
    MemberInviter *inviter = locator.isRegistered<MemberInviter>() ? &locator.get<MemberInviter>() : nullptr;
    locator.registerSingleton<SpaceMembersProvider>(
        std::make_shared<SpaceMembersProvider>(bus, locator.get<GetSpaceMembersUseCase>(), inviter));
    joinSessionScope<SpaceMembersProvider>(locator);
    // Resolves nine of the fifteen invite use cases at once. The braces fill UseCases by position,
    // so the order here must follow the order of its fields. Four of the others, for preview,
    // join, request and cancel, are resolved by registerInviteJoinFlow.
    locator.registerSingleton<SpaceInvitesProvider>(std::make_shared<SpaceInvitesProvider>(
        bus,
        SpaceInvitesProvider::UseCases{locator.get<ListSpaceInviteLinksUseCase>(), locator.get<ListSpaceJoinRequestsUseCase>(),
                                       locator.get<GenerateSpaceInviteLinkUseCase>(), locator.get<RevokeSpaceInviteLinkUseCase>(),
                                       locator.get<UpdateSpaceInviteLinkUseCase>(), locator.get<UpdateAllowInviteLinksUseCase>(),
                                       locator.get<ApproveSpaceJoinRequestUseCase>(), locator.get<RejectSpaceJoinRequestUseCase>(),
                                       locator.get<BulkApproveSpaceJoinRequestsUseCase>()},
        clock));
    joinSessionScope<SpaceInvitesProvider>(locator);
    // userSpaceTags comes from the users area and was resolved at the top of this function; the
    // other use cases were registered above as factories and are created by these calls.
    locator.registerSingleton<SpaceTagsProvider>(std::make_shared<SpaceTagsProvider>(
        locator.get<GetSpacePermissionsCatalogUseCase>(), locator.get<GetSpaceTagAssignmentsUseCase>(),
        locator.get<GetSpaceTagsUseCase>(), userSpaceTags, locator.get<ManageSpaceTagUseCase>(), tagFrames, clock));
    joinSessionScope<SpaceTagsProvider>(locator);

    // What the start-up gate and the main screen read of the space list.
    locator.registerSingleton<SpaceListSource>(
        std::make_shared<SpacesProviderListSource>(locator.get<SpacesProvider>()));
}

// Call after registerSpacesDependencies: SpacesProvider and the four invite use cases are looked
// up immediately, and a missing one throws.
void registerInviteJoinFlow(ServiceLocator &locator) {
    locator.registerSingleton<JoinedSpaceSelector>(
        std::make_shared<SpacesProviderJoinedSelector>(locator.get<SpacesProvider>()));
    // The deep-link handler is reached through two lambdas that look it up on each call, so a
    // missing handler would surface when a lambda runs rather than here. The remaining
    // dependencies are resolved now. The local pointer is kept because the same object is needed
    // again after it is registered.
    auto flow = std::make_shared<SpaceInviteJoinProvider>(SpaceInviteJoinProvider::Dependencies{
        locator.get<PreviewSpaceInviteLinkUseCase>(), locator.get<JoinSpaceInviteLinkUseCase>(),
        locator.get<RequestSpaceInviteJoinUseCase>(), locator.get<CancelSpaceInviteJoinRequestUseCase>(),
        locator.get<StorageRepository>(), locator.get<EventBus>(),
        [&locator] {
            // Binds by reference and copies the token out in the return, so the caller does not
            // depend on the handler's pending entry, which the second lambda may clear.
            const auto &pending = locator.get<DesktopDeepLinkHandler>().pendingInvite();
            // With no invite pending the result is a null QString, which also tests as empty; with
            // a pending token "abc" it is "abc".
            return pending ? pending->token : QString();
        },
        [&locator](const QString &token) { locator.get<DesktopDeepLinkHandler>().clearPendingInvite(token); },
        locator.get<JoinedSpaceSelector>(), locator.get<Clock>()});
    locator.registerSingleton<SpaceInviteJoinProvider>(flow);
    // The check keeps the join flow usable without an accounts area, because get would throw for a
    // missing AuthProvider. In that case the flow is simply not fed any sign-in state.
    if (locator.isRegistered<AuthProvider>()) feedInviteFlowAuthState(locator.get<AuthProvider>(), *flow);
}

} // namespace vintorra

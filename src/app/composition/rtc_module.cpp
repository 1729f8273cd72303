#include "composition/modules.h"

#include "composition/module_helpers.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/datasources/websocket/websocket_client.h"
#include "data/infrastructure/media/gst/gst_call_media.h"
#include "data/repositories/rtc_repository_impl.h"
#include "data/infrastructure/media/gst/gst_sound_player.h"
#include "data/services/call_sound_player.h"
#include "data/services/call_sound_service.h"
#include "core/utils/random_source.h"
#include "domain/services/rtc_media_service.h"
#include "domain/services/video_effects_service.h"
#include "domain/use_cases/rtc/apply_moderation_use_case.h"
#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"
#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"
#include "domain/use_cases/rtc/create_rtc_room_use_case.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/guest_invite_use_cases.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/join_voice_channel_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"
#include "domain/use_cases/rtc/sync_voice_state_use_case.h"
#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"
#include "platform/desktop_capture.h"
#include "platform/method_channel.h"
#include "platform/wake_lock_service.h"
#include "presentation/providers/calls/guest_invite_provider.h"
#include "presentation/providers/calls/guest_lobby_provider.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/video_effects_provider.h"
#include "presentation/widgets/calls/guest_participant_sheets.h"

#include <QHostAddress>
#include <QUrl>

namespace vintorra {

namespace {

// The guest, invite, moderation, soundboard and call-chat frames are application events for the
// features that hear them; nothing in the calls area changes for them on the way.
template <typename Event>
void republish(VoiceFrameDecoder &decoder, void (VoiceFrameDecoder::*signal)(const Event &), EventBus &bus) {
    QObject::connect(&decoder, signal, &decoder, [&bus](const Event &event) { bus.emit(event); });
}

void republishApplicationEvents(VoiceFrameDecoder &frames, EventBus &bus) {
    republish(frames, &VoiceFrameDecoder::soundboardPlayReceived, bus);
    republish(frames, &VoiceFrameDecoder::soundboardRoomBusy, bus);
    republish(frames, &VoiceFrameDecoder::soundboardCatalogChanged, bus);
    republish(frames, &VoiceFrameDecoder::soundboardStopReceived, bus);
    republish(frames, &VoiceFrameDecoder::inviteClaimed, bus);
    republish(frames, &VoiceFrameDecoder::guestWaiting, bus);
    republish(frames, &VoiceFrameDecoder::guestAdmitted, bus);
    republish(frames, &VoiceFrameDecoder::guestRejected, bus);
    republish(frames, &VoiceFrameDecoder::guestLobbyUpdated, bus);
    republish(frames, &VoiceFrameDecoder::callChatNewMessage, bus);
    republish(frames, &VoiceFrameDecoder::callChatMessageDeleted, bus);
    republish(frames, &VoiceFrameDecoder::moderationApplied, bus);
    republish(frames, &VoiceFrameDecoder::kicked, bus);
}

// The guest invites and the lobby of a room: their use cases and the two holders the call pages
// read, emptied at sign-out.
void registerGuestDependencies(ServiceLocator &locator, Clock &clock) {
    locator.registerFactory<GenerateGuestInviteUseCase>([&locator, &clock] {
        return std::make_shared<GenerateGuestInviteUseCase>(locator.get<RtcRepository>(), clock);
    });
    locator.registerFactory<ListGuestInvitesUseCase>([&locator, &clock] {
        return std::make_shared<ListGuestInvitesUseCase>(locator.get<RtcRepository>(), clock);
    });
    registerUseCaseOn<RevokeGuestInviteUseCase, RtcRepository>(locator);
    registerUseCaseOn<ListWaitingGuestsUseCase, RtcRepository>(locator);
    registerUseCaseOn<AdmitGuestUseCase, RtcRepository>(locator);
    registerUseCaseOn<RejectGuestUseCase, RtcRepository>(locator);
    locator.registerSingleton<GuestInviteProvider>(std::make_shared<GuestInviteProvider>(
        locator.get<EventBus>(),
        GuestInviteProvider::UseCases{locator.get<GenerateGuestInviteUseCase>(), locator.get<ListGuestInvitesUseCase>(),
                                      locator.get<RevokeGuestInviteUseCase>()}));
    joinSessionScope<GuestInviteProvider>(locator);
    locator.registerSingleton<GuestLobbyProvider>(std::make_shared<GuestLobbyProvider>(
        locator.get<EventBus>(),
        GuestLobbyProvider::UseCases{locator.get<ListWaitingGuestsUseCase>(), locator.get<AdmitGuestUseCase>(),
                                     locator.get<RejectGuestUseCase>()},
        &locator.get<CallSoundService>(), clock));
    joinSessionScope<GuestLobbyProvider>(locator);
}

} // namespace

// The calls area: the voice commands and their use cases, the call sounds, the media engine and its
// service, the call state holder, the voice presence sync and the video effects.
void registerRtcDependencies(ServiceLocator &locator) {
    Clock &clock = locator.get<Clock>();
    // The call events of the service: the call state and the voice channels subscribe to its
    // signals; the application events go on to the bus.
    republishApplicationEvents(registerFrameDecoder<VoiceFrameDecoder>(locator), locator.get<EventBus>());
    locator.registerSingleton<RtcRepository>(std::make_shared<RtcRepositoryImpl>(
        locator.get<WebSocketClient>(), locator.get<ApiConfig>(), locator.get<ApiLogger>(), &clock));
    registerUseCaseOn<CreateRtcRoomUseCase, RtcRepository>(locator);
    registerUseCaseOn<JoinVoiceChannelUseCase, RtcRepository>(locator);
    registerUseCaseOn<JoinRtcRoomUseCase, RtcRepository>(locator);
    registerUseCaseOn<LeaveRtcRoomUseCase, RtcRepository>(locator);
    registerUseCaseOn<GetRtcRoomStateUseCase, RtcRepository>(locator);
    registerUseCaseOn<ListVoiceParticipantsUseCase, RtcRepository>(locator);
    registerUseCaseOn<ConnectRtcTransportUseCase, RtcRepository>(locator);
    registerUseCaseOn<ProduceRtcMediaUseCase, RtcRepository>(locator);
    registerUseCaseOn<ConsumeRtcMediaUseCase, RtcRepository>(locator);
    registerUseCaseOn<ResumeRtcConsumerUseCase, RtcRepository>(locator);
    registerUseCaseOn<ResumeRtcProducerUseCase, RtcRepository>(locator);
    registerUseCaseOn<ToggleRtcProducerUseCase, RtcRepository>(locator);
    registerUseCaseOn<ApplyModerationUseCase, RtcRepository>(locator);

    if (!locator.isRegistered<CallSoundService>())
        locator.registerSingleton<CallSoundService>(std::make_shared<CallSoundService>(clock));
    // The local players of the call sounds and of the soundboard. A machine without a sound output
    // (tests, a headless run) plays into the sink VINTORRA_SOUNDBOARD_SINK describes.
    if (!locator.isRegistered<SoundPlayerFactory>()) {
        std::shared_ptr<SoundPlayerFactory> players(createGstSoundPlayerFactory(qEnvironmentVariable("VINTORRA_SOUNDBOARD_SINK")).release());
        locator.registerSingleton<SoundPlayerFactory>(players);
    }
    // This program plays the call sounds itself; a host that serves their channel keeps it.
    if (!MethodChannel(CallSoundService::channelName()).hasHandler()) {
        auto player = std::make_shared<CallSoundPlayer>(locator.get<SoundPlayerFactory>());
        player->serve();
        locator.registerSingleton<CallSoundPlayer>(player);
    }
    // The media of calls on GStreamer; the holder is created now, so that a call rings from the
    // first connection on. On a machine without microphone and camera (VINTORRA_TEST_CAMERA set, as
    // for the composer's camera) calls send the test tone and picture. A composition that brings
    // its own engine keeps it.
    if (!locator.isRegistered<CallMediaEngine>()) {
        CallMediaOptions options;
        options.testSources = !qEnvironmentVariable("VINTORRA_TEST_CAMERA").isEmpty();
        // A service on this machine (the devservice) runs its SFU on the loopback address, which
        // the ICE agent leaves out of its candidates unless it is named: without it no media flows.
        const QString serviceHost = QUrl(locator.get<ApiConfig>().wsUrl).host();
        if (serviceHost == QLatin1String("localhost") || QHostAddress(serviceHost).isLoopback())
            options.iceLocalAddresses = {QStringLiteral("127.0.0.1")};
        locator.registerSingleton<CallMediaEngine>(
            std::shared_ptr<CallMediaEngine>(createGstCallMedia(options, locator.get<ApiLogger>(), clock)));
    }
    // The call sounds play where the call's sound does, from the user's first choice of an output on.
    if (locator.isRegistered<CallSoundPlayer>()) {
        CallSoundPlayer *sounds = &locator.get<CallSoundPlayer>();
        locator.get<CallMediaEngine>().followAudioOutput(sounds, [sounds](const QString &deviceId) { sounds->setAudioDevice(deviceId); });
    }
    locator.registerSingleton<RtcMediaClient>(unownedService(locator.get<CallMediaEngine>().client()));
    locator.registerSingleton<RtcMediaService>(std::make_shared<RtcMediaService>(locator.get<RtcMediaClient>()));
    locator.registerSingleton<RtcProvider>(std::make_shared<RtcProvider>(RtcProvider::Dependencies{
        locator.get<CreateRtcRoomUseCase>(), locator.get<JoinRtcRoomUseCase>(), locator.get<LeaveRtcRoomUseCase>(),
        locator.get<GetRtcRoomStateUseCase>(), locator.get<ConnectRtcTransportUseCase>(),
        locator.get<ProduceRtcMediaUseCase>(), locator.get<ResumeRtcProducerUseCase>(),
        locator.get<ConsumeRtcMediaUseCase>(), locator.get<ResumeRtcConsumerUseCase>(),
        locator.get<JoinVoiceChannelUseCase>(), locator.get<ListVoiceParticipantsUseCase>(),
        locator.get<CallSoundService>(), locator.get<WakeLockService>(), locator.get<VoiceFrameDecoder>(),
        locator.get<EventBus>(), locator.get<RtcMediaService>(), clock, [&locator]() -> std::optional<User> {
            if (!locator.isRegistered<CurrentUserSource>()) return std::nullopt;
            return locator.get<CurrentUserSource>().currentUser();
        },
        &locator.get<ToggleRtcProducerUseCase>(), &locator.get<ApplyModerationUseCase>(), &locator.get<RtcRepository>()}));
    // The screens and windows a screen share can show; a composition that brings its own keeps it.
    if (!locator.isRegistered<DesktopCapturer>())
        locator.registerSingleton<DesktopCapturer>(std::shared_ptr<DesktopCapturer>(createDesktopCapturer().release()));
    joinSessionScope<RtcProvider>(locator);
    // Profiles ask the call first whether the person is a guest of it (and call through it).
    auto sheets = std::make_shared<GuestParticipantSheets>(locator.get<RtcProvider>());
    locator.registerSingleton<GuestParticipantSheets>(sheets);
    locator.registerSingleton<ProfileCallActions>(std::shared_ptr<ProfileCallActions>(sheets, sheets.get()));
    registerSoundboardDependencies(locator);
    registerGuestDependencies(locator, clock);
    locator.registerSingleton<SyncVoiceStateUseCase>(std::make_shared<SyncVoiceStateUseCase>(
        locator.get<RtcRepository>(), locator.get<EventBus>(), locator.get<ApiLogger>(), clock, locator.get<Random>()));

    std::shared_ptr<VideoEffectsService> effects(createVideoEffectsService().release());
    locator.registerSingleton<VideoEffectsService>(effects);
    locator.registerSingleton<VideoEffectsProvider>(
        std::make_shared<VideoEffectsProvider>(locator.get<EventBus>(), *effects));
}

} // namespace vintorra

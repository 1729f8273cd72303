/*
 * Turns the reply to a room join into a running call, one awaited step after another. setupCall is
 * the outer shell: it awaits runSetup and turns what that throws into an idle state with an error
 * text. Both write to the holder's shared state, which event frames may change during a wait, so
 * the attempt number passed in decides afterwards whether the coroutine may still write.
 * Transports come before the local tracks and the streams of others, and the call becomes active
 * only once at least one local track exists.
 */
#include "presentation/providers/calls/rtc_call_setup.h"

#include "core/exceptions/api_exception.h"
#include "data/services/call_sound_service.h"
#include "domain/entities/media_config.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"
#include "presentation/providers/calls/rtc_event_handler.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace vintorra {

namespace {

// A field that is missing or not a string becomes a null QString, and a reply without the
// transport object gives four of them.
SfuTransportParameters transportParametersOf(const QJsonObject &transport) {
    const auto text = [&transport](const char *key) {
        const QJsonValue value = transport.value(QLatin1StringView(key));
        return value.isString() ? value.toString() : QString();
    };
    return {text("id"), text("ice_parameters"), text("ice_candidates"), text("dtls_parameters")};
}

} // namespace

// The type behind an exception_ptr shows only when it is rethrown, so the pointer must not be
// null. Handlers are tried in order; ApiException stands first to give its own toString() text
// instead of what().
QString RtcCallSetup::errorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Matches by substring, so a cause is found inside a longer text: "Failed to access microphone or
// camera: NotAllowedError" still gives the text about the privacy settings. Error names are
// compared with their case, the plain phrases without it. A text that matches nothing comes back
// unchanged.
QString RtcCallSetup::mapMediaAccessError(const QString &error) {
    const auto has = [&error](const char *key) { return error.contains(QLatin1StringView(key), Qt::CaseInsensitive); };
    if (error.contains(QLatin1StringView("NotAllowedError")) || has("permission denied"))
        return QStringLiteral("Доступ к микрофону запрещён. Включите доступ в настройках Windows > Конфиденциальность > Микрофон.");
    if (error.contains(QLatin1StringView("NotReadableError")) || error.contains(QLatin1StringView("AbortError")) ||
        has("device busy") || has("could not start audio source") || has("could not start video source") ||
        has("timed out") || has("timeout"))
        return QStringLiteral("Не удалось получить доступ к микрофону. Проверьте, не занят ли он другим приложением, и попробуйте переподключиться.");
    return error;
}

QCoro::Task<bool> RtcCallSetup::ensurePermissions(bool audioOnly) {
    Q_UNUSED(audioOnly);
    co_return true;
}

QCoro::Task<bool> RtcCallSetup::setupCall(QString roomId, QJsonObject joinReply, quint64 attempt) {
    QPointer<RtcProvider> self(&p);
    std::exception_ptr failure;
    try {
        const bool active = co_await runSetup(roomId, joinReply, attempt);
        co_return active;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is carried out of it
        // for the media reset below.
        failure = std::current_exception();
    }
    const QString error = RtcCallSetup::errorText(failure);
    qDebug().noquote() << "❌ [setupCall] EXCEPTION:" << error;
    // A failure of a superseded set-up belongs to nobody: the newer attempt owns the state.
    if (!self || !p.isCurrent(attempt)) co_return false;
    // The flag and the kept events belong to this attempt and must not be carried over into the
    // next call.
    p.m_isInitializing = false;
    p.m_pendingEvents.clear();
    p.stopRingtone();
    RtcCallState failed = p.m_state;
    failed.status = RtcCallStatus::idle;
    failed.error = mapMediaAccessError(error);
    p.setState(failed);
    try {
        co_await p.m_deps.media.reset();
    } catch (...) {
    }
    if (self) p.notifyStateChanged();
    co_return false;
}

// Throws when a step fails and answers false when the attempt lapses, so setupCall can tell a
// failure to show from a call nobody waits for any more.
QCoro::Task<bool> RtcCallSetup::runSetup(QString roomId, QJsonObject reply, quint64 attempt) {
    QPointer<RtcProvider> self(&p);
    RtcMediaService &media = p.m_deps.media;
    // After every wait: the holder lives, the attempt is current and the call still being set up.
    const auto current = [&] {
        // self is tested first because the other tests read p, a plain reference. When the room
        // ends during a wait, onRoomEnded begins a new attempt and the second test fails.
        return self && p.isCurrent(attempt) && p.m_isInitializing && p.m_state.status != RtcCallStatus::idle &&
               p.m_state.status != RtcCallStatus::ended;
    };
    const auto giveUp = [&](const char *where) {
        if (!self) return;
        qDebug().noquote() << QStringLiteral("🚫 [setupCall] ABORTED %1: isInitializing=%2, status=%3")
                                  .arg(QLatin1StringView(where))
                                  .arg(p.m_isInitializing)
                                  .arg(rtcCallStatusText(p.m_state.status));
        // Only a call that is still this attempt's and still connecting goes back to idle. After
        // onRoomEnded the attempt is another and the status is ended, so its notice is left alone.
        if (p.isCurrent(attempt) && p.m_state.status == RtcCallStatus::connecting) {
            RtcCallState idle = p.m_state;
            idle.status = RtcCallStatus::idle;
            p.setState(idle);
            p.notifyStateChanged();
        }
    };

    const QJsonValue config = reply.value(QLatin1StringView("media_config"));
    media.setMediaConfig(config.isObject() ? MediaConfig::fromJson(config.toObject()) : MediaConfig::defaults());
    const QJsonValue capabilities = reply.value(QLatin1StringView("rtp_capabilities"));
    const QString routerCapabilities = capabilities.isString() ? capabilities.toString() : QString();
    co_await media.initialize(routerCapabilities);
    if (!current()) {
        giveUp("after device");
        co_return false;
    }

    const SfuTransportParameters send = transportParametersOf(reply.value(QLatin1StringView("send_transport")).toObject());
    const SfuTransportParameters recv = transportParametersOf(reply.value(QLatin1StringView("recv_transport")).toObject());
    ConnectRtcTransportUseCase &connectUseCase = p.m_deps.connectTransport;
    ProduceRtcMediaUseCase &produceUseCase = p.m_deps.produce;
    // The room and transport ids are copied because the transport may call the handler after this
    // function has returned. The captures of a coroutine lambda live in the closure, not in the
    // coroutine frame, so the stored handler must outlive a run of it.
    TransportConnectHandler connectSend = [&connectUseCase, roomId, id = send.id](QJsonObject dtls) -> QCoro::Task<> {
        co_await connectUseCase.execute(roomId, id, dtls);
    };
    TransportProduceHandler produce = [&produceUseCase, roomId, id = send.id](
                                          QString kind, QJsonObject rtp, std::optional<QJsonObject> appData) -> QCoro::Task<QString> {
        const Result<QString> produced = co_await produceUseCase.execute(roomId, id, kind, rtp, appData);
        // Its own kind and code: a refusal the views name by code (a media lock, a share limit) stays one.
        if (produced.isFailure()) produced.error().raise();
        co_return QString(produced.value());
    };
    co_await media.createSendTransport(send, connectSend, produce);
    if (!current()) {
        giveUp("after send transport");
        co_return false;
    }
    // consumeProducer reads this id from the holder, so it has to be in place before the first
    // consumption below.
    p.m_recvTransportId = recv.id.isEmpty() ? std::nullopt : std::optional<QString>(recv.id);
    TransportConnectHandler connectRecv = [&connectUseCase, roomId, id = recv.id](QJsonObject dtls) -> QCoro::Task<> {
        co_await connectUseCase.execute(roomId, id, dtls);
    };
    co_await media.createRecvTransport(recv, connectRecv);
    if (!current()) {
        giveUp("after recv transport");
        co_return false;
    }

    const Result<QList<RtcParticipant>> roster = co_await p.m_deps.listParticipants.execute(roomId);
    if (!current()) {
        giveUp("after roster");
        co_return false;
    }
    // A failed roster does not end the call: the list starts empty and the user is added next.
    if (roster.isSuccess()) {
        p.m_participants = roster.value();
        qDebug().noquote() << QStringLiteral("📞 setupCall: loaded %1 participants from roster API").arg(p.m_participants.size());
    } else {
        qDebug().noquote() << "⚠️ Failed to load participants roster:" << roster.errorMessage();
        p.m_participants = {};
    }
    // If the service's roster does not list the user yet, the own entry goes first, with the local
    // clock as its joining time.
    if (const auto user = p.currentUser()) {
        const bool listed = std::any_of(p.m_participants.cbegin(), p.m_participants.cend(),
                                        [&user](const RtcParticipant &x) { return x.userId == user->userId; });
        if (!listed) {
            RtcParticipant me;
            me.userId = user->userId;
            me.username = user->username;
            me.firstName = user->firstName;
            me.lastName = user->lastName;
            me.avatarUrl = user->avatarUrl;
            me.joinedAt = p.m_deps.clock.now();
            p.m_participants.prepend(me);
            p.m_participantJoinTimes.insert(user->userId, me.joinedAt);
        }
    }
    p.populateRemoteProducersFromRoster();

    // One missing device is tolerated: its failure is only noted, and the call goes on if the
    // other one yields a producer. With neither, the check after the camera throws.
    QString audioFailure;
    try {
        co_await media.produceAudio();
        if (!current()) {
            giveUp("after microphone");
            co_return false;
        }
        if (const auto id = media.audioProducerId()) co_await p.m_deps.resumeProducer.execute(*id);
    } catch (...) {
        audioFailure = RtcCallSetup::errorText(std::current_exception());
        qDebug().noquote() << "⚠️ Audio production failed, continuing without audio:" << audioFailure;
    }
    if (!current()) {
        giveUp("after microphone");
        co_return false;
    }
    QString videoFailure;
    if (!p.m_state.isAudioOnly) {
        try {
            co_await media.startLocalVideo();
            if (!current()) {
                giveUp("after camera");
                co_return false;
            }
            co_await media.produceVideo(0);
            if (!current()) {
                giveUp("after camera");
                co_return false;
            }
            if (const auto id = media.videoProducerId()) co_await p.m_deps.resumeProducer.execute(*id);
        } catch (...) {
            videoFailure = RtcCallSetup::errorText(std::current_exception());
            qDebug().noquote() << "⚠️ Video production failed, continuing without video:" << videoFailure;
        }
        if (!current()) {
            giveUp("after camera");
            co_return false;
        }
    }
    if (!media.audioProducerId() && !media.videoProducerId()) {
        // The microphone's cause wins over the camera's. If it reads "device busy", the thrown
        // text still contains those words, and mapMediaAccessError picks the text about a busy
        // microphone by them.
        const QString cause = !audioFailure.isEmpty() ? audioFailure : !videoFailure.isEmpty() ? videoFailure : QStringLiteral("unknown");
        throw std::runtime_error(QStringLiteral("Failed to access microphone or camera: %1").arg(cause).toStdString());
    }

    const QJsonArray existing = reply.value(QLatin1StringView("existing_producers")).toArray();
    qDebug().noquote() << QStringLiteral("📋 Existing producers count: %1").arg(existing.size());
    for (const QJsonValue &value : existing) {
        const RtcProducer producer = RtcProducer::fromJson(value.toObject());
        if (producer.producerId.isEmpty()) continue;
        // Must come before the consumption: consumeProducer keeps a stream only while its producer
        // is listed here.
        p.m_remoteProducers.insert(producer.producerId, producer);
        co_await p.m_eventHandler->consumeProducer(producer);
        if (!current()) {
            giveUp("while consuming");
            co_return false;
        }
    }

    // Copied only now, after the last wait, so that changes made to the state during the set-up
    // are kept.
    RtcCallState active = p.m_state;
    active.status = RtcCallStatus::active;
    p.setState(active);
    p.m_callStartedAt = p.m_deps.clock.now();
    p.m_isInitializing = false;
    p.notifyStateChanged();
    // The call is already active; an exception let through here would reach setupCall and turn it
    // into a failed one.
    try {
        co_await p.processPendingEvents();
    } catch (const std::exception &e) {
        qDebug().noquote() << "⚠️ [setupCall] Non-fatal error processing pending events:" << e.what();
    }
    // current() no longer serves from here on: it requires m_isInitializing, which was just
    // cleared.
    if (!self || !p.isCurrent(attempt)) co_return false;
    if (p.m_state.status == RtcCallStatus::active && p.m_state.conversationId &&
        p.m_voiceChannelIds.contains(*p.m_state.conversationId))
        co_await p.m_deps.sounds.playEnterSound();

    co_await p.m_deps.clock.delay(RtcProvider::kBeforeFinalProducerSync);
    if (!self || !p.isCurrent(attempt)) co_return false;
    // The loop runs over a copy, as a frame handled during a wait may change the holder's hash. A
    // failed consumption leaves its producer listed without a stream, so this pass tries it again;
    // one closed since the copy was taken is skipped by the second test.
    const QHash<QString, RtcProducer> known = p.m_remoteProducers;
    qDebug().noquote() << QStringLiteral("🔄 Final sync of remote producers (count: %1)").arg(known.size());
    for (const RtcProducer &producer : known) {
        if (media.remoteStreams().contains(producer.producerId) || !p.m_remoteProducers.contains(producer.producerId)) continue;
        co_await p.m_eventHandler->consumeProducer(producer);
        if (!self || !p.isCurrent(attempt)) co_return false;
    }
    p.startMonitoring();
    p.notifyStateChanged();
    co_return true;
}

} // namespace vintorra

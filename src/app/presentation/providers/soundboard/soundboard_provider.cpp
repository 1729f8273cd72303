/*
 * Holds the sounds of the attached call: loads their catalog, plays them here and through the
 * service, and records each play as a short-lived burst under the user who started it. attachCall
 * sets the room and space; bus events for another room or space are dropped, and the load and play
 * coroutines compare the pair they captured once a wait is over. A user's own play runs local
 * playback and the request side by side in playTask, while someone else's arrives through onPlay
 * and is only played locally. notify refreshes the model's disabled reasons before the view hears
 * of a change.
 */
#include "presentation/providers/soundboard/soundboard_provider.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "domain/entities/soundboard_exception.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "domain/use_cases/soundboard/play_soundboard_sound_use_case.h"
#include "domain/use_cases/soundboard/stop_soundboard_playback_use_case.h"
#include "presentation/providers/soundboard/soundboard_audio_settings.h"
#include "presentation/providers/soundboard/soundboard_play_attempt.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace vintorra {

namespace {

constexpr Millis kSoundboardAnswerLimit = 5000ms;
constexpr Millis kSoundboardCountdownTick = 250ms;
constexpr Millis kSoundboardBurstFallback = 1400ms;

// An empty space id counts as no space. attachCall and isCurrentCall both use this, so "" and an
// absent id name the same call and cause no reload.
std::optional<QString> nonEmpty(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

} // namespace

SoundboardProvider::SoundboardProvider(Dependencies deps, QObject *parent)
    : QObject(parent),
      m_deps(std::move(deps)),
      m_guard(m_deps.guard),
      m_model([this](const SoundboardSound &sound) { return disabledReason(sound); }) {
    connect(&m_deps.settings, &SoundboardAudioSettings::changed, this, &SoundboardProvider::notify);
    spawn(m_deps.settings.load(), "soundboard settings load");
    EventBus &bus = m_deps.bus;
    m_subscriptions.push_back(bus.on<SoundboardPlayReceivedEvent>(this, [this](const auto &e) { onPlay(e); }));
    m_subscriptions.push_back(bus.on<SoundboardRoomBusyEvent>(this, [this](const auto &e) { onRoomBusy(e); }));
    m_subscriptions.push_back(bus.on<SoundboardCatalogChangedEvent>(this, [this](const auto &e) { onCatalogChange(e); }));
    m_subscriptions.push_back(bus.on<SoundboardStopReceivedEvent>(this, [this](const auto &e) { onStop(e); }));
    m_subscriptions.push_back(bus.on<WebSocketConnectedEvent>(this, [this](const auto &e) { onConnected(e); }));
}

// Subscriptions and timers go first, since their callbacks capture this; stopAll then ends what is
// still sounding. Coroutines that are still waiting learn of the end through their QPointer.
SoundboardProvider::~SoundboardProvider() {
    m_subscriptions.clear();
    m_countdown.reset();
    clearBursts();
    m_deps.audio.stopAll();
}

// The reasons are refreshed before changed() so that a handler of the signal already finds them up
// to date. It has to follow a change to the call, the guard, the right to play or the audio output
// state.
void SoundboardProvider::notify() {
    m_model.refreshAvailability();
    Q_EMIT changed();
}

double SoundboardProvider::volume() const { return m_deps.settings.volume(); }
bool SoundboardProvider::muted() const { return m_deps.settings.muted(); }

qint64 SoundboardProvider::cooldownRemainingMs() const {
    return m_roomId ? m_guard.cooldownRemaining(*m_roomId).count() : 0;
}

qint64 SoundboardProvider::roomBusyRemainingMs() const {
    return m_roomId ? m_guard.roomBusyRemaining(*m_roomId).count() : 0;
}

bool SoundboardProvider::isCurrentCall(const std::optional<QString> &room, const std::optional<QString> &space) const {
    return m_roomId == room && m_spaceId == nonEmpty(space);
}

void SoundboardProvider::setCatalog(SoundboardCatalog catalog) {
    m_catalog = std::move(catalog);
    m_model.setSounds(m_catalog.all());
}

// May be called again for the same call: the catalog is reloaded only for a new room or space or
// from idle, and a changed right to play alone just refreshes the view. The guard is not reset
// here, so a wait imposed on a room still holds when the user moves to another room and back
// without detachCall in between.
void SoundboardProvider::attachCall(bool canPlay, const QString &roomId, const std::optional<QString> &spaceId) {
    const std::optional<QString> space = nonEmpty(spaceId);
    const bool same = m_roomId == roomId && m_spaceId == space;
    const bool canPlayChanged = canPlay != m_canPlay;
    m_roomId = roomId;
    m_spaceId = space;
    m_canPlay = canPlay;
    if (!same || m_status == Status::idle)
        loadCatalog();
    else if (canPlayChanged)
        notify();
}

// Ends the call and forgets its state, the waits included. The early return keeps a repeated
// detach from signalling again when nothing is left to clear.
void SoundboardProvider::detachCall() {
    if (!m_roomId && m_status == Status::idle && m_catalog.isEmpty()) return;
    m_roomId.reset();
    m_spaceId.reset();
    m_canPlay = false;
    setCatalog({});
    m_status = Status::idle;
    m_errorMessage.reset();
    m_audioOutputUnconfirmed = false;
    m_guard.reset();
    ++m_loadGeneration;
    clearBursts();
    m_deps.audio.stopAll();
    Q_EMIT burstsChanged();
    notify();
}

void SoundboardProvider::updateAudioRoute(const QList<SoundboardOutputDevice> &devices,
                                          const std::optional<QString> &selectedId) {
    m_deps.audio.updatePreferredOutput(devices, selectedId);
    if (m_deps.audio.outputUnconfirmed() == m_audioOutputUnconfirmed) return;
    m_audioOutputUnconfirmed = m_deps.audio.outputUnconfirmed();
    notify();
}

void SoundboardProvider::loadCatalog() { spawn(loadCatalogTask(), "soundboard catalog load"); }

QCoro::Task<> SoundboardProvider::loadCatalogTask() {
    if (!m_roomId) co_return;
    const std::optional<QString> room = m_roomId;
    const std::optional<QString> space = m_spaceId;
    const quint64 generation = ++m_loadGeneration;
    m_status = Status::loading;
    m_errorMessage.reset();
    notify();
    QPointer<SoundboardProvider> self(this);
    const Result<SoundboardCatalog> result = co_await m_deps.load.execute(space, room);
    // A later load of the same room was asked after this one: its answer is the one that counts,
    // whichever finishes first.
    if (!self || !isCurrentCall(room, space) || generation != m_loadGeneration) co_return;
    if (result.isFailure()) {
        handleLoadError(result.error());
        notify();
        co_return;
    }
    setCatalog(result.value());
    m_status = m_catalog.isEmpty() ? Status::empty : Status::ready;
    m_errorMessage.reset();
    notify();
    prefetchCatalog();
}

// Sounds that are not ready are skipped. Each fetch is its own task, so the catalog is shown
// without waiting for the files.
void SoundboardProvider::prefetchCatalog() {
    for (const SoundboardSound &sound : m_catalog.all())
        if (sound.status == SoundboardSoundStatus::ready) spawn(m_deps.audio.prefetch(sound), "soundboard prefetch");
}

// Sets the status and message but leaves notify to the caller. An unavailable room context keeps
// the sounds already held, and with them the status ready; on other errors the catalog is emptied,
// and the status tells an unavailable service from a failed load.
void SoundboardProvider::handleLoadError(const ApiException &error) {
    if (const auto *soundboard = dynamic_cast<const SoundboardException *>(&error)) {
        if (soundboard->isRoomContextUnavailable()) {
            m_status = m_catalog.isEmpty() ? Status::error : Status::ready;
        } else {
            m_status = soundboard->unavailable() ? Status::unavailable : Status::error;
            setCatalog({});
        }
    } else {
        m_status = Status::error;
        setCatalog({});
    }
    m_errorMessage = error.message();
}

void SoundboardProvider::play(const QString &soundId) {
    const std::optional<SoundboardSound> sound = m_catalog.find(soundId);
    if (!sound) return;
    spawn(playTask(*sound), "soundboard play");
}

// Takes the sound by value, since the catalog can be replaced while the task waits. The room stays
// marked in flight until the race settles, which gives each of its sounds a disabled reason; local
// playback may run on after that.
QCoro::Task<> SoundboardProvider::playTask(SoundboardSound sound) {
    if (!m_roomId || isPlayDisabled(sound)) co_return;
    const QString room = *m_roomId;
    const std::optional<QString> space = m_spaceId;
    m_guard.markInFlight(room);
    notify();
    // The burst appears before the service has answered, and a refusal does not remove it. "local"
    // is the key when no user id is known.
    addBurst(sound, m_deps.currentUserId().value_or(QStringLiteral("local")));

    auto attempt = std::make_shared<SoundboardPlayAttempt>();
    spawn(runLocal(attempt, sound, room, space), "soundboard local playback");
    spawn(raceRequest(attempt, room, sound.id, space), "soundboard play request");
    // The race is settled by whichever comes first, the answer or this timer. With an answer after
    // 1200 ms the timer is dropped unfired; with none after 5000 ms timedOut is set and
    // raceRequest ignores a later answer.
    DeferredTimer limit = m_deps.clock.startTimer(kSoundboardAnswerLimit, false, attempt.get(), [attempt] {
        attempt->timedOut = true;
        attempt->settleRace();
    });
    QPointer<SoundboardProvider> self(this);
    // The request may already have ended here, with its signal sent before anyone listened;
    // waiting for it then would never return.
    if (!attempt->raceOver()) co_await qCoro(attempt.get(), &SoundboardPlayAttempt::raceSettled);
    limit.reset();
    if (!self) co_return;
    // Cleared by the captured room, even if another call is attached by now; otherwise the old
    // room would stay marked as sending.
    m_guard.clearInFlight(room);
    if (!isCurrentCall(room, space)) {
        notify();
        co_return;
    }
    // No answer means the limit ran out. This is not a refusal, as the service may still have
    // taken the play, so the catalog and the waits stay as they are.
    if (!attempt->answer) {
        m_errorMessage = QStringLiteral("Звук отправлен, ответ сервера задерживается");
        notify();
        co_return;
    }
    const Result<SoundboardPlayback> answer = *attempt->answer;
    if (answer.isFailure()) {
        handlePlayError(answer.error(), sound);
        notify();
        co_return;
    }
    // This wait has no time limit, so runLocal catches every exception and reports in any case.
    // The result is needed before going on: playing the returned sound while the first try might
    // still succeed could sound it twice.
    if (!attempt->localStarted) co_await qCoro(attempt.get(), &SoundboardPlayAttempt::localSettled);
    if (!self || !isCurrentCall(room, space)) co_return;
    const SoundboardSound returned = answer.value().sound;
    // The file of a sound that is gone (404) is not asked for again, and the answer does not put
    // the sound back into the catalog it just left.
    if (attempt->soundGone) co_return;
    // A reply without a sound names nothing to keep or play: an empty tile would be all it adds.
    if (returned.id.isEmpty()) {
        notify();
        co_return;
    }
    // The first try used the catalog's copy, which may be out of date; this one uses the sound
    // from the answer. Without it, a play the service accepted could stay silent on this machine.
    if (!*attempt->localStarted) {
        co_await playSoundLocally(returned, room, space);
        if (!self || !isCurrentCall(room, space)) co_return;
    }
    setCatalog(m_catalog.upsert(returned));
    notify();
    if (returned.status == SoundboardSoundStatus::ready) spawn(m_deps.audio.prefetch(returned), "soundboard prefetch");
}

// Stores the answer before settling, because playTask reads it once the signal wakes it. After its
// wait it touches only the shared attempt, not the provider, which may be gone by then.
QCoro::Task<> SoundboardProvider::raceRequest(std::shared_ptr<SoundboardPlayAttempt> attempt, QString room,
                                              QString soundId, std::optional<QString> space) {
    Result<SoundboardPlayback> result = co_await m_deps.play.execute(room, soundId, space);
    if (attempt->timedOut) co_return;
    attempt->answer = std::move(result);
    attempt->settleRace();
}

QCoro::Task<> SoundboardProvider::runLocal(std::shared_ptr<SoundboardPlayAttempt> attempt, SoundboardSound sound,
                                           std::optional<QString> room, std::optional<QString> space) {
    QPointer<SoundboardProvider> self(this);
    LocalOutcome outcome = LocalOutcome::failed;
    try {
        outcome = co_await playSoundLocally(sound, room, space);
    } catch (...) {
        outcome = LocalOutcome::failed;
    }
    attempt->settleLocal(outcome == LocalOutcome::started && self, outcome == LocalOutcome::gone);
}

// Serves the user's own plays and remote ones, and turns a failure into state: a message, the
// output flag, a reload or a removal. The exception is kept until the provider is known to be
// alive and the call still current, so a failure from a call since left changes nothing. `gone` is
// returned for a 404 alone and tells playTask not to try the returned sound either.
QCoro::Task<SoundboardProvider::LocalOutcome> SoundboardProvider::playSoundLocally(SoundboardSound sound, std::optional<QString> room,
                                                       std::optional<QString> space) {
    QPointer<SoundboardProvider> self(this);
    std::exception_ptr failure;
    try {
        co_await m_deps.audio.play(sound, m_deps.settings.volume(), m_deps.settings.muted());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return LocalOutcome::failed;
    if (!failure) {
        if (isCurrentCall(room, space)) m_audioOutputUnconfirmed = false;
        co_return LocalOutcome::started;
    }
    if (!isCurrentCall(room, space)) co_return LocalOutcome::failed;
    LocalOutcome outcome = LocalOutcome::failed;
    try {
        std::rethrow_exception(failure);
    } catch (const SoundboardAudioException &e) {
        if (e.outputUnavailable()) {
            m_audioOutputUnconfirmed = true;
            m_errorMessage = QStringLiteral("Soundboard отключён: проверьте аудиовыход");
        } else if (e.statusCode() == 403) {
            m_errorMessage = QStringLiteral("Обновляем ссылку на звук");
            loadCatalog();
        } else if (e.statusCode() == 404) {
            setCatalog(m_catalog.remove(sound.id));
            m_errorMessage = QStringLiteral("Звук удалён");
            outcome = LocalOutcome::gone;
        } else {
            m_errorMessage = QStringLiteral("Не удалось проиграть звук");
        }
    } catch (...) {
        m_errorMessage = QStringLiteral("Не удалось проиграть звук");
    }
    notify();
    co_return outcome;
}

// The checks do not exclude each other: one error may start a wait and also change the catalog or
// the status. A wait needs retryAfter: a cooldown of 3000 ms disables the room's sounds for 3 s,
// while an error without it starts none. The caller has to notify.
void SoundboardProvider::handlePlayError(const ApiException &error, const SoundboardSound &sound) {
    if (const auto *soundboard = dynamic_cast<const SoundboardException *>(&error)) {
        if (m_roomId && soundboard->retryAfter()) {
            if (soundboard->isCooldown()) m_guard.applyCooldown(*m_roomId, *soundboard->retryAfter());
            if (soundboard->isRoomBusy()) m_guard.applyRoomBusy(*m_roomId, *soundboard->retryAfter());
            ensureCountdownTimer();
        }
        if (soundboard->isForbidden()) m_canPlay = false;
        if (soundboard->isNotFound()) setCatalog(m_catalog.remove(sound.id));
        if (soundboard->unavailable()) m_status = Status::unavailable;
    }
    m_errorMessage = error.message();
}

void SoundboardProvider::stop() { spawn(stopTask(), "soundboard stop"); }

// Local sounds and bursts end before the request is sent, so this machine falls quiet without
// waiting for the service; a refusal only adds a message.
QCoro::Task<> SoundboardProvider::stopTask() {
    if (!m_roomId) co_return;
    const QString room = *m_roomId;
    m_deps.audio.stopAll();
    clearBursts();
    Q_EMIT burstsChanged();
    notify();
    QPointer<SoundboardProvider> self(this);
    const Result<void> result = co_await m_deps.stop.execute(room, m_spaceId);
    if (!self || result.isSuccess()) co_return;
    const QString message = result.errorMessage();
    m_errorMessage = message.isEmpty() ? QStringLiteral("Не удалось остановить звук") : message;
    notify();
}

void SoundboardProvider::setVolume(double volume) { m_deps.settings.setVolume(volume); }
void SoundboardProvider::setMuted(bool muted) { m_deps.settings.setMuted(muted); }

void SoundboardProvider::addBurst(const SoundboardSound &sound, const QString &userId) {
    // Ids must differ even for one sound started twice within a millisecond, as each timer removes
    // its burst by id. At 5 ms, with the revision going from 6 to 7, the number is 5007, and
    // another burst right after it gets 5008.
    const qint64 micros = m_deps.clock.now().toMSecsSinceEpoch() * 1000 + (++m_burstRevision % 1000);
    const SoundboardBurst burst{QString::number(micros) + QLatin1Char('-') + sound.id, sound.emoji, sound.name};
    // A user keeps the two newest bursts. A third pushes out the oldest, whose timer later finds
    // no such id, or no entry for the user at all, and removes nothing.
    QList<SoundboardBurst> list = m_bursts.value(userId);
    list.append(burst);
    while (list.size() > 2) list.removeFirst();
    m_bursts.insert(userId, list);
    const Millis lifetime = sound.durationMs > 0 ? Millis(sound.durationMs) : kSoundboardBurstFallback;
    m_burstTimers.push_back(m_deps.clock.startTimer(lifetime, false, this, [this, userId, id = burst.id] {
        auto found = m_bursts.find(userId);
        if (found == m_bursts.end()) return;
        found->removeIf([&id](const SoundboardBurst &b) { return b.id == id; });
        if (found->isEmpty()) m_bursts.erase(found);
        ++m_burstRevision;
        Q_EMIT burstsChanged();
        notify();
    }));
    Q_EMIT burstsChanged();
    notify();
}

void SoundboardProvider::clearBursts() {
    m_burstTimers.clear();
    m_bursts.clear();
    ++m_burstRevision;
}

QVariantList SoundboardProvider::burstsFor(const QString &userId) const {
    QVariantList out;
    for (const SoundboardBurst &burst : m_bursts.value(userId))
        out.append(QVariantMap{{QStringLiteral("id"), burst.id}, {QStringLiteral("emoji"), burst.emoji}, {QStringLiteral("name"), burst.name}});
    return out;
}

// One repeating timer serves both kinds of wait, and a call while it runs adds none, since the
// deadlines are read anew on each tick. A deadline passes without a signal of its own, so without
// the ticks the view would keep showing old seconds and disabled sounds.
void SoundboardProvider::ensureCountdownTimer() {
    if (m_countdown) return;
    m_countdown = m_deps.clock.startTimer(kSoundboardCountdownTick, true, this, [this] {
        if (!m_guard.hasActiveTimers()) m_countdown.reset();
        notify();
    });
}

// The first match wins: the call, output and rights come before the state of this sound, and the
// waits that pass by themselves come last. A pending sound in a busy room is thus reported as
// being processed. An empty text means that nothing stands against playing.
QString SoundboardProvider::disabledReason(const SoundboardSound &sound) const {
    if (!m_roomId) return QStringLiteral("Нет активного звонка");
    if (m_audioOutputUnconfirmed) return QStringLiteral("Проверьте аудиовыход в настройках звонка");
    if (!m_canPlay) return QStringLiteral("Нет прав играть звуки");
    if (!m_deps.audio.canResolve(sound)) return QStringLiteral("Не настроен адрес звуков");
    if (sound.status == SoundboardSoundStatus::pending) return QStringLiteral("Звук обрабатывается");
    if (sound.status == SoundboardSoundStatus::failed) {
        if (!sound.failReason || sound.failReason->isEmpty()) return QStringLiteral("Ошибка обработки");
        return QStringLiteral("Ошибка: ") + *sound.failReason;
    }
    if (m_guard.roomBusyRemaining(*m_roomId).count() > 0) return QStringLiteral("Слишком много звуков");
    if (const auto cooldown = m_guard.cooldownRemaining(*m_roomId); cooldown.count() > 0)
        return QStringLiteral("Подождите ") + formatSeconds(cooldown);
    if (m_guard.isInFlight(*m_roomId)) return QStringLiteral("Звук отправляется");
    return {};
}

// Rounds up, so a running wait never shows as zero: 2100 ms gives 3 (3099 / 1000) and 250 ms gives
// 1 (1249 / 1000).
QString SoundboardProvider::formatSeconds(std::chrono::milliseconds remaining) {
    if (remaining.count() <= 0) return QStringLiteral("0с");
    return QString::number((remaining.count() + 999) / 1000) + QStringLiteral("с");
}

QString SoundboardProvider::controlTooltip() const {
    if (m_audioOutputUnconfirmed) return QStringLiteral("Проверьте аудиовыход");
    switch (m_status) {
    case Status::idle:
    case Status::loading: return QStringLiteral("Звуки загружаются");
    case Status::unavailable: return QStringLiteral("Звуки недоступны");
    case Status::error: return QStringLiteral("Не удалось загрузить звуки");
    case Status::empty:
    case Status::ready: break;
    }
    return QStringLiteral("Звуки в звонке");
}

void SoundboardProvider::onPlay(const SoundboardPlayReceivedEvent &event) {
    if (!m_roomId || event.roomId != *m_roomId) return;
    const std::optional<QString> me = m_deps.currentUserId();
    // The user's own play got its burst and local playback in playTask; handling its event too
    // would double both. With no user id known, the event is treated as someone else's.
    if (me && event.triggeredByUserId == *me) return;
    // For name, emoji and the file's details the event's values win over the catalog's; a name
    // found in neither becomes the id. Duration, space and volume offset come from the event
    // alone. The sound is played without being added to the catalog.
    const std::optional<SoundboardSound> known = m_catalog.find(event.soundId);
    SoundboardSound sound;
    sound.id = event.soundId;
    sound.name = !event.name.isEmpty() ? event.name : known ? known->name : event.soundId;
    sound.emoji = !event.emoji.isEmpty() ? event.emoji : known ? known->emoji : QStringLiteral("♪");
    sound.type = event.soundType == QLatin1StringView("custom") ? SoundboardSoundType::custom : SoundboardSoundType::bundled;
    sound.durationMs = event.durationMs;
    sound.audioAssetKey = event.audioAssetKey ? event.audioAssetKey : known ? known->audioAssetKey : std::nullopt;
    sound.audioUrl = event.audioUrl ? event.audioUrl : known ? known->audioUrl : std::nullopt;
    sound.checksum = event.checksum ? event.checksum : known ? known->checksum : std::nullopt;
    sound.spaceId = event.spaceId;
    sound.volumeOffsetDb = event.volumeOffsetDb;
    addBurst(sound, event.triggeredByUserId);
    spawn(playRemoteSound(sound, m_roomId, m_spaceId), "soundboard remote play");
}

QCoro::Task<> SoundboardProvider::playRemoteSound(SoundboardSound sound, std::optional<QString> room,
                                                  std::optional<QString> space) {
    co_await playSoundLocally(std::move(sound), std::move(room), std::move(space));
}

void SoundboardProvider::onRoomBusy(const SoundboardRoomBusyEvent &event) {
    if (!m_roomId || event.roomId != *m_roomId) return;
    m_guard.applyRoomBusy(*m_roomId, event.retryAfter);
    ensureCountdownTimer();
    m_errorMessage = QStringLiteral("Слишком много звуков в звонке");
    notify();
}

void SoundboardProvider::onCatalogChange(const SoundboardCatalogChangedEvent &event) {
    if (!m_spaceId || event.spaceId != *m_spaceId) return;
    if (event.changeType == SoundboardCatalogChangeType::deleted) {
        if (!event.soundId || event.soundId->isEmpty()) return;
        setCatalog(m_catalog.remove(*event.soundId));
    } else {
        if (!event.sound) return;
        const QJsonObject &json = *event.sound;
        QString id = json.value(QLatin1StringView("id")).toString();
        if (id.isEmpty()) id = json.value(QLatin1StringView("sound_id")).toString();
        const std::optional<SoundboardSound> existing = id.isEmpty() ? std::nullopt : m_catalog.find(id);
        SoundboardSound merged;
        try {
            merged = SoundboardSound::fromJsonPatch(json, existing);
        } catch (const std::exception &) {
            return;  // a frame of the wrong shape changes nothing
        }
        setCatalog(m_catalog.upsert(merged));
        if (merged.status == SoundboardSoundStatus::ready) spawn(m_deps.audio.prefetch(merged), "soundboard prefetch");
    }
    // Removing the last sound turns ready into empty, and a first sound turns empty into ready.
    m_status = m_catalog.isEmpty() ? Status::empty : Status::ready;
    notify();
}

void SoundboardProvider::onStop(const SoundboardStopReceivedEvent &event) {
    if (!m_roomId || event.roomId != *m_roomId) return;
    m_deps.audio.stopAll();
    clearBursts();
    Q_EMIT burstsChanged();
    notify();
}

void SoundboardProvider::onConnected(const WebSocketConnectedEvent &event) {
    // Changes sent while the connection was down were not heard, so the catalog is loaded again. A
    // first connection needs no reload here, as attachCall starts its own.
    if (event.isReconnected && m_roomId) loadCatalog();
}

QCoro::Task<> SoundboardProvider::resetForSignOut() {
    detachCall();
    co_return;
}

} // namespace vintorra

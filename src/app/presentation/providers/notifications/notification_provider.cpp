/*
 * Holds the mutes, notification settings and quiet-hours state behind the decision whether a
 * message may notify, and registers this device for push. Service frames and answers to requests
 * write the same caches; readers look at those caches and learn of changes through `changed` or
 * the event bus. A connection starts the global load and the push registration. Requests note the
 * generation before they wait and leave the caches alone when `clearCache` has raised it
 * meanwhile. One timer, set for the nearest end, lets mutes run out.
 */
#include "presentation/providers/notifications/notification_provider.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "data/datasources/websocket/notification_frame_decoder.h"
#include "domain/events/connection_events.h"
#include "domain/events/notification_events.h"
#include "domain/services/push_token_service.h"
#include "domain/use_cases/notifications/deactivate_push_endpoint_use_case.h"
#include "domain/use_cases/notifications/get_notification_settings_use_case.h"
#include "domain/use_cases/notifications/mute_use_case.h"
#include "domain/use_cases/notifications/register_push_endpoint_use_case.h"
#include "domain/use_cases/notifications/unmute_use_case.h"
#include "domain/use_cases/notifications/update_notification_settings_use_case.h"

#include <QDebug>
#include <QSysInfo>

namespace vintorra {

NotificationProvider::NotificationProvider(UseCases useCases, PushTokenService &tokens, NotificationFrameDecoder &frames,
                                           EventBus &bus, Clock &clock, QObject *parent)
    : QObject(parent), m_useCases(useCases), m_tokens(tokens), m_bus(bus), m_clock(clock),
      m_muteEnd(clock.singleShotTimer(Millis(0))) {
    connect(m_muteEnd.get(), &ClockTimer::timeout, this, &NotificationProvider::followMuteEnds);
    // State is written before the event goes out, because listeners such as the badge count read
    // the caches while handling it.
    connect(&frames, &NotificationFrameDecoder::muteUpdated, this, [this](const MuteState &mute) {
        setMute(mute);
        m_bus.emit(MuteUpdatedEvent());
        notify();
    });
    connect(&frames, &NotificationFrameDecoder::settingsUpdated, this, &NotificationProvider::applySettingsChange);
    connect(&frames, &NotificationFrameDecoder::dndUpdated, this, [this](const DndState &dnd) {
        m_dnd = dnd;
        m_bus.emit(DndUpdatedEvent());
        notify();
    });
    m_connected = m_bus.on<WebSocketConnectedEvent>(this, [this](const WebSocketConnectedEvent &) {
        spawn(loadGlobalSettings(), "NotificationProvider.loadGlobalSettings");
        spawn(registerPushEndpoint(), "NotificationProvider.registerPushEndpoint");
    });
}

NotificationProvider::~NotificationProvider() = default;

// The separator is there even without a conversation: space `s1` gives `s1:`, its conversation
// `c1` gives `s1:c1`. `applySettingsChange` relies on this to find a space's entries by prefix
// without also hitting those of `s10`.
QString NotificationProvider::settingsCacheKey(const QString &spaceId, const QString &conversationId) {
    return spaceId + QLatin1Char(':') + conversationId;
}

void NotificationProvider::notify() {
    ++m_revision;
    Q_EMIT changed();
}

bool NotificationProvider::isMuted(const QString &scopeId) const { return getMuteState(scopeId).has_value(); }

// Activity is checked against the clock on each read, so a mute that has run out counts as none
// even before the timer removes it. Spaces and conversations share the map, keyed by scope id
// alone.
std::optional<MuteState> NotificationProvider::getMuteState(const QString &scopeId) const {
    const auto it = m_mutes.constFind(scopeId);
    if (it == m_mutes.cend() || !it->isActiveAt(m_clock.now())) return std::nullopt;
    return *it;
}

bool NotificationProvider::isMentionsSuppressed(const QString &scopeId) const {
    const auto mute = getMuteState(scopeId);
    return mute && mute->suppressMentionsWhenMuted;
}

std::optional<NotificationSettings> NotificationProvider::getCachedSettings(const QString &key) const {
    const auto it = m_settings.constFind(key);
    return it == m_settings.cend() ? std::nullopt : std::optional<NotificationSettings>(*it);
}

// Both mute facts come from the same mute: a conversation muted with mentions let through, inside
// a space muted with mentions held back, gives `muted` true and `mentionsSuppressedByMute` false.
// Until the global settings are loaded, `globalLevel` keeps its default.
notificationrules::MessageFacts NotificationProvider::messageFacts(const QString &conversationId,
                                                                   const QString &spaceId, bool mention) const {
    notificationrules::MessageFacts facts;
    facts.quietHours = m_dnd && m_dnd->enabled;
    facts.breaksQuietHours = m_global && m_global->allowBreakDnd;
    // The conversation's own mute decides for it; a muted space holds back all its conversations.
    std::optional<MuteState> mute = getMuteState(conversationId);
    if (!mute && !spaceId.isEmpty()) mute = getMuteState(spaceId);
    facts.muted = mute.has_value();
    facts.mentionsSuppressedByMute = mute && mute->suppressMentionsWhenMuted;
    if (m_global) facts.globalLevel = m_global->level;
    facts.mention = mention;
    return facts;
}

QCoro::Task<> NotificationProvider::loadGlobalSettings() {
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    notify();
    const std::optional<QString> none;
    const auto result = co_await m_useCases.getSettings.execute(none, none);
    // On failure the earlier settings and mutes stay in force. `self` is tested first, since
    // `m_generation` must not be read once the provider is gone.
    if (!self || generation != m_generation || result.isFailure()) co_return;
    m_global = result.value().settings;
    m_dnd = result.value().settings.dnd;
    // The service's list is what holds now: mutes set before a restart come back with it.
    m_mutes.clear();
    for (const MuteState &mute : result.value().mutes) setMute(mute);
    notify();
}

// The caller gets the settings even when the caches were cleared or the provider destroyed during
// the wait; only storing them depends on both.
QCoro::Task<std::optional<NotificationSettings>> NotificationProvider::getSettingsFor(QString conversationId,
                                                                                      QString spaceId) {
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> conversation(conversationId);
    const std::optional<QString> space(spaceId);
    const auto result = co_await m_useCases.getSettings.execute(conversation, space);
    if (result.isFailure()) co_return std::nullopt;
    NotificationSettings settings = result.value().settings;
    if (self && generation == m_generation) {
        m_settings.insert(settingsCacheKey(spaceId, conversationId), settings);
        notify();
    }
    co_return settings;
}

QCoro::Task<bool> NotificationProvider::updateSettings(QString conversationId, QString spaceId,
                                                       std::optional<NotificationLevel> level,
                                                       std::optional<bool> suppressMentionsWhenMuted) {
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> space(spaceId);
    const auto result = co_await m_useCases.updateSettings.execute(level, conversationId, space, suppressMentionsWhenMuted);
    if (result.isFailure()) co_return false;
    if (self && generation == m_generation) {
        m_settings.insert(settingsCacheKey(spaceId, conversationId), result.value());
        // The override belongs to the conversation's mute too, which holds back by it.
        if (suppressMentionsWhenMuted && m_mutes.contains(conversationId))
            m_mutes[conversationId].suppressMentionsWhenMuted = *suppressMentionsWhenMuted;
        notify();
    }
    co_return true;
}

QCoro::Task<bool> NotificationProvider::muteSpace(QString spaceId, qint64 seconds) {
    return muteScope(seconds, MuteScope::space, spaceId, false);
}
QCoro::Task<bool> NotificationProvider::unmuteSpace(QString spaceId) { return unmuteScope(MuteScope::space, spaceId); }
QCoro::Task<bool> NotificationProvider::muteConversation(QString conversationId, qint64 seconds, bool suppressMentions) {
    return muteScope(seconds, MuteScope::conversation, conversationId, suppressMentions);
}
QCoro::Task<bool> NotificationProvider::unmuteConversation(QString conversationId) {
    return unmuteScope(MuteScope::conversation, conversationId);
}

namespace {
// A view starts a change and reads its outcome from the caches, not from the answer.
QCoro::Task<> ignoringMuteOutcome(QCoro::Task<bool> change) {
    const bool done = co_await std::move(change);
    Q_UNUSED(done);
}
} // namespace

// QCoro runs a task at once up to its first wait, so the mute is already in the cache when this
// returns; `muteScope` takes a refused one back later.
void NotificationProvider::startMuteSpace(const QString &spaceId, qint64 seconds) {
    spawn(ignoringMuteOutcome(muteSpace(spaceId, seconds)), "NotificationProvider.muteSpace");
}
void NotificationProvider::startUnmuteSpace(const QString &spaceId) {
    spawn(ignoringMuteOutcome(unmuteSpace(spaceId)), "NotificationProvider.unmuteSpace");
}
void NotificationProvider::startUnmuteConversation(const QString &conversationId) {
    spawn(ignoringMuteOutcome(unmuteConversation(conversationId)), "NotificationProvider.unmuteConversation");
}

// Remembers the present mute, shows the wanted one, then settles by the answer: success takes the
// service's version, failure puts the old one back. The ids are taken by value because the
// coroutine runs on after the caller's arguments may be gone.
QCoro::Task<bool> NotificationProvider::muteScope(qint64 seconds, MuteScope scope, QString scopeId, bool suppressMentions) {
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    const std::optional<MuteState> before =
        m_mutes.contains(scopeId) ? std::optional<MuteState>(m_mutes.value(scopeId)) : std::nullopt;
    // Shown at once with the end the user asked for; the service's answer replaces it.
    std::optional<QDateTime> until;
    // Asking for 3600 seconds at 12:00 shows an end at 13:00. Zero or less leaves `until` empty,
    // and such a mute never sets the timer.
    if (seconds > 0) until = m_clock.now().addSecs(seconds);
    setMute(MuteState{scope, scopeId, true, until, suppressMentions});
    notify();
    const auto result = co_await m_useCases.mute.execute(seconds, scope, scopeId, suppressMentions);
    // After `clearCache` neither the answer nor the rollback may touch the map, or a mute from
    // before it would reappear; the caller still learns how the request ended.
    if (!self || generation != m_generation) co_return result.isSuccess();
    if (result.isSuccess()) {
        // Dropped first so that the provisional entry cannot outlast an answer that carries a
        // different scope id.
        m_mutes.remove(scopeId);
        setMute(result.value());
        m_bus.emit(MuteUpdatedEvent());
    } else {
        m_mutes.remove(scopeId);
        if (before) setMute(*before);
        // Needed when there was no earlier mute: the timer may still wait for the end of the
        // withdrawn one. Otherwise `setMute` has already set it.
        followMuteEnds();
    }
    notify();
    co_return result.isSuccess();
}

// The entry disappears before the service agrees and comes back if it refuses; the event for the
// lifting goes out only on success. The timer is not reset here: if it fires for the removed mute,
// `followMuteEnds` finds nothing to drop for it and sets the next end.
QCoro::Task<bool> NotificationProvider::unmuteScope(MuteScope scope, QString scopeId) {
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    const std::optional<MuteState> before =
        m_mutes.contains(scopeId) ? std::optional<MuteState>(m_mutes.value(scopeId)) : std::nullopt;
    m_mutes.remove(scopeId);
    notify();
    const auto result = co_await m_useCases.unmute.execute(scope, scopeId);
    if (!self || generation != m_generation) co_return result.isSuccess();
    if (result.isSuccess()) m_bus.emit(MuteUpdatedEvent());
    else if (before) setMute(*before);
    notify();
    co_return result.isSuccess();
}

// A mute is kept as the service gave it (also one it reports as not muted, which counts as none);
// a lifted one goes.
void NotificationProvider::setMute(const MuteState &mute) {
    if (mute.muted) m_mutes.insert(mute.scopeId, mute);
    else m_mutes.remove(mute.scopeId);
    followMuteEnds();
}

// Serves as the timer's slot and is also called after mutes change. At 12:00, with ends at 12:00,
// 12:05 and 13:00, the first mute goes and the timer is set to 300,000 ms. Mutes without an end
// stay until lifted or replaced.
void NotificationProvider::followMuteEnds() {
    const QDateTime now = m_clock.now();
    std::optional<QDateTime> next;
    bool dropped = false;
    for (auto it = m_mutes.begin(); it != m_mutes.end();) {
        if (it->muted && it->until && *it->until <= now) {
            it = m_mutes.erase(it);
            dropped = true;
            continue;
        }
        if (it->until && (!next || *it->until < *next)) next = it->until;
        ++it;
    }
    m_muteEnd->stop();
    if (next) m_muteEnd->start(Millis(std::max<qint64>(1, now.msecsTo(*next))));
    // Told only after the loop and the timer: a listener may change mutes itself, which would
    // invalidate the iterator or have its newer timer setting overwritten.
    if (dropped) {
        m_bus.emit(MuteUpdatedEvent());
        notify();
    }
}

void NotificationProvider::applySettingsChange(const NotificationSettingsChange &change) {
    if (change.settings) {
        if (change.scope == QLatin1StringView("GLOBAL")) {
            m_global = *change.settings;
            // Entries of spaces and conversations go as well, so the badge count uses the new
            // global level for a space until its own settings are cached again.
            m_settings.clear();
        } else if (change.scope == QLatin1StringView("SPACE")) {
            // A space's own settings change what its conversations resolve to: those go stale.
            const QString prefix = settingsCacheKey(change.scopeId);
            for (auto it = m_settings.begin(); it != m_settings.end();) {
                if (it.key().startsWith(prefix)) it = m_settings.erase(it);
                else ++it;
            }
            // Inserted after the sweep, because the space's own key equals the prefix and would be
            // erased with the rest.
            m_settings.insert(prefix, *change.settings);
        } else {
            m_settings.insert(settingsCacheKey(change.spaceId, change.scopeId), *change.settings);
        }
    }
    m_bus.emit(NotificationSettingsUpdatedEvent());
    notify();
}

// Registers the endpoint once per sign-in; a registration the service refused (or that never
// reached it) is tried again on the next connection.
QCoro::Task<> NotificationProvider::registerPushEndpoint() {
    // A new connection can come before a registration has finished; the flag keeps a second one
    // from running beside it, so the ways out below lower it while the provider still exists.
    if (m_pushInFlight) co_return;
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    qDebug().noquote() << "NotificationProvider: registering push endpoint on" << QSysInfo::prettyProductName();
    m_pushInFlight = true;
    try {
        const std::optional<PushTokenInfo> identity = co_await m_tokens.acquireToken();
        if (!self) co_return;
        if (!identity) {
            qDebug().noquote() << "NotificationProvider: push token not available";
            m_pushInFlight = false;
            co_return;
        }
        // Skipped only if the last attempt succeeded with an equal identity; a changed one is
        // registered again within the same sign-in.
        if (m_lastPushAttempt && m_lastPushAttempt->success && m_lastPushAttempt->identity == *identity) {
            qDebug().noquote() << "NotificationProvider: push endpoint unchanged (success=true), skipping upsert";
            m_pushInFlight = false;
            co_return;
        }
        const auto result = co_await m_useCases.registerEndpoint.execute(identity->platform, identity->token,
                                                                          identity->transport);
        if (!self) co_return;
        m_pushInFlight = false;
        // An answer to a request from before `clearCache` is not recorded, otherwise a later
        // connection could take the endpoint as registered and skip it.
        if (generation != m_generation) co_return;
        m_lastPushAttempt = PushAttempt{*identity, result.isSuccess()};
        qDebug().noquote() << "NotificationProvider: push token registered (" + identity->toString() +
                                  ", success=" + (result.isSuccess() ? "true" : "false") + ")";
    } catch (...) {
        if (self) m_pushInFlight = false;
        qDebug().noquote() << "NotificationProvider: failed to register push token: " +
                                  currentErrorText(std::current_exception());
    }
}

QCoro::Task<> NotificationProvider::clearCache() {
    QPointer<NotificationProvider> self(this);
    // Raised before the wait, so that requests already under way cannot refill the caches. The
    // caches stay readable until the withdrawal has been answered, and are then emptied whether or
    // not it succeeded.
    ++m_generation;
    const auto result = co_await m_useCases.deactivateEndpoint.execute();
    Q_UNUSED(result);  // a refused withdrawal changes nothing here
    if (!self) co_return;
    m_global.reset();
    m_dnd.reset();
    // Forgetting the attempt makes the next connection register even when the token is the same.
    m_lastPushAttempt.reset();
    m_pushInFlight = false;
    m_mutes.clear();
    m_settings.clear();
    m_muteEnd->stop();
    notify();
}

} // namespace vintorra

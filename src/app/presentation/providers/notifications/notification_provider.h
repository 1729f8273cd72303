#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/notification_settings.h"
#include "domain/entities/push_token_info.h"
#include "presentation/utils/notification_hold_back.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class DeactivatePushEndpointUseCase;
class GetNotificationSettingsUseCase;
class MuteUseCase;
class NotificationFrameDecoder;
class PushTokenService;
class RegisterPushEndpointUseCase;
class UnmuteUseCase;
class UpdateNotificationSettingsUseCase;
struct NotificationSettingsChange;

// What the client knows of the user's notification preferences: the global settings, quiet hours,
// the mutes of spaces and conversations (one map, keyed by the space's or the conversation's id) and
// the settings of single conversations and spaces. Views and the push handler read the caches
// synchronously; changes made elsewhere arrive as "notify." frames. On every connection it loads the
// global settings with the mutes that hold, and registers this client as a push endpoint; sign-out
// withdraws the endpoint and forgets everything.
//
// A timed mute stops counting at its end, by the clock, whether or not the service reports it: the
// holder drops it then and tells its listeners.
class NotificationProvider : public QObject, public SessionScoped {
    Q_OBJECT
    // Grows on every change of the caches; views read it in bindings beside the invokables below.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    struct UseCases {
        GetNotificationSettingsUseCase &getSettings;
        UpdateNotificationSettingsUseCase &updateSettings;
        MuteUseCase &mute;
        UnmuteUseCase &unmute;
        RegisterPushEndpointUseCase &registerEndpoint;
        DeactivatePushEndpointUseCase &deactivateEndpoint;
    };
    NotificationProvider(UseCases useCases, PushTokenService &tokens, NotificationFrameDecoder &frames, EventBus &bus,
                         Clock &clock, QObject *parent = nullptr);
    ~NotificationProvider() override;

    // The settings of a conversation are kept under "<space id>:<conversation id>", a space's own
    // under "<space id>:", whichever way they arrived.
    static QString settingsCacheKey(const QString &spaceId, const QString &conversationId = {});

    int revision() const { return m_revision; }
    // A mute counts only while it holds (see the class comment); looked up by the id given alone.
    Q_INVOKABLE bool isMuted(const QString &scopeId) const;
    std::optional<MuteState> getMuteState(const QString &scopeId) const;
    Q_INVOKABLE bool isMentionsSuppressed(const QString &scopeId) const;
    std::optional<NotificationSettings> getCachedSettings(const QString &key) const;
    const std::optional<NotificationSettings> &globalSettings() const { return m_global; }
    const std::optional<DndState> &dndState() const { return m_dnd; }
    // What the settings say of a message in this conversation of this space (the open view is the
    // push handler's to add): quiet hours, the conversation's or its space's mute, the global level.
    notificationrules::MessageFacts messageFacts(const QString &conversationId, const QString &spaceId,
                                                 bool mention) const;

    QCoro::Task<> loadGlobalSettings();
    // None on failure.
    QCoro::Task<std::optional<NotificationSettings>> getSettingsFor(QString conversationId, QString spaceId);
    QCoro::Task<bool> updateSettings(QString conversationId, QString spaceId, std::optional<NotificationLevel> level,
                                     std::optional<bool> suppressMentionsWhenMuted);
    // Changed at once in the cache; a refused change is put back. 0 seconds: until lifted.
    QCoro::Task<bool> muteSpace(QString spaceId, qint64 seconds);
    QCoro::Task<bool> unmuteSpace(QString spaceId);
    QCoro::Task<bool> muteConversation(QString conversationId, qint64 seconds, bool suppressMentions);
    QCoro::Task<bool> unmuteConversation(QString conversationId);
    // For views: the same, started and left to finish.
    Q_INVOKABLE void startMuteSpace(const QString &spaceId, qint64 seconds);
    Q_INVOKABLE void startUnmuteSpace(const QString &spaceId);
    Q_INVOKABLE void startUnmuteConversation(const QString &conversationId);

    // Withdraws the push endpoint, then forgets everything of the user.
    QCoro::Task<> clearCache();
    QCoro::Task<> resetForSignOut() override { return clearCache(); }

Q_SIGNALS:
    void changed();

private:
    struct PushAttempt {
        PushTokenInfo identity;
        bool success = false;
    };
    void notify();
    QCoro::Task<bool> muteScope(qint64 seconds, MuteScope scope, QString scopeId, bool suppressMentions);
    QCoro::Task<bool> unmuteScope(MuteScope scope, QString scopeId);
    QCoro::Task<> registerPushEndpoint();
    void setMute(const MuteState &mute);
    void applySettingsChange(const NotificationSettingsChange &change);
    // Drops the mutes whose end has passed and arms the timer for the next end.
    void followMuteEnds();

    UseCases m_useCases;
    PushTokenService &m_tokens;
    EventBus &m_bus;
    Clock &m_clock;
    std::optional<NotificationSettings> m_global;
    std::optional<DndState> m_dnd;
    QHash<QString, MuteState> m_mutes;
    QHash<QString, NotificationSettings> m_settings;
    std::optional<PushAttempt> m_lastPushAttempt;
    bool m_pushInFlight = false;
    // Grows at every sign-out: a reply for the user who left is dropped.
    quint64 m_generation = 0;
    int m_revision = 0;
    std::unique_ptr<ClockTimer> m_muteEnd;
    Subscription m_connected;
};

} // namespace vintorra

// Moderation of a voice room ("voice.moderation.apply"): a member holding "voice:moderate" in the
// room's space switches off another member's microphone, camera or screen share (the producers of
// that kind are closed in the SFU) or removes the member from the room. The target hears
// "voice.moderation_applied", or "voice.kicked" when removed; the rest of the room hears the usual
// producer-closed and left frames, and the moderation itself so it can say who was removed.
// A mute also locks that media for a while (on the service's clock): the target's new producer or
// resume of that kind is refused with "MEDIA_LOCKED" until "lock_expires_at".
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/space_store.h"
#include "families/voice_room_directory.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"

#include <QJsonArray>

namespace vintorra::devservice {

namespace {

// How long a mute keeps the target from switching the media back on.
constexpr Millis kModerationLock = 60s;

bool isScreenProducer(const QJsonObject &appData) { return appData.value("source").toString() == QLatin1String("screen"); }

// The producers each action closes; none for an action the service does not know.
std::optional<VoiceProducerFilter> moderatedProducers(const QString &action) {
    if (action == QLatin1String("mute_audio"))
        return [](const QString &kind, const QJsonObject &data) { return kind == QLatin1String("audio") && !isScreenProducer(data); };
    if (action == QLatin1String("mute_video"))
        return [](const QString &kind, const QJsonObject &data) { return kind == QLatin1String("video") && !isScreenProducer(data); };
    if (action == QLatin1String("mute_screen")) return [](const QString &, const QJsonObject &data) { return isScreenProducer(data); };
    if (action == QLatin1String("kick")) return [](const QString &, const QJsonObject &) { return true; };
    return std::nullopt;
}

// What the target is told when a locked media is refused.
QString lockReason(const QString &action, const QDateTime &until) {
    const QString time = until.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    if (action == QLatin1String("mute_audio")) return QStringLiteral("микрофон заблокирован модератором до %1").arg(time);
    if (action == QLatin1String("mute_video")) return QStringLiteral("камера заблокирована модератором до %1").arg(time);
    return QStringLiteral("демонстрация экрана заблокирована модератором до %1").arg(time);
}

class VoiceModerationFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_rooms = service.stores().find<VoiceRoomDirectory>();
        m_spaces = service.stores().find<SpaceStore>();
        m_conversations = service.stores().find<ConversationStore>();
        service.handleSession(QStringLiteral("voice.moderation.apply"), [this](const ServiceRequest &r, const Caller &c) {
            spawn(apply(r, c.user.id), "voice moderation");
        });
    }

private:
    static void refuse(const ServiceRequest &r, const QString &error, const QString &code) {
        r.reply(QJsonObject{{"error", error}, {"code", code}});
    }

    // The space whose permissions rule the room: the one it was joined in, else its conversation's.
    QString spaceOf(const VoiceRoomView &room) const {
        if (!room.spaceId.isEmpty()) return room.spaceId;
        const ConversationRecord *record = m_conversations ? m_conversations->find(room.conversationId) : nullptr;
        return record && !record->isDirect ? record->spaceId : QString();
    }

    bool mayModerate(const VoiceRoomView &room, const QString &userId) const {
        const QString spaceId = spaceOf(room);
        return m_spaces && !spaceId.isEmpty() && m_spaces->permissionsOf(spaceId, userId).contains(QStringLiteral("voice:moderate"));
    }

    QString usernameOf(const QString &userId) const {
        const DevUser *user = m_service->accounts().user(userId);
        return user ? user->username : QString();
    }

    QCoro::Task<> apply(ServiceRequest r, QString moderatorId) {
        const QString roomId = textArg(r, "room_id");
        const QString targetId = textArg(r, "target_user_id");
        const QString action = textArg(r, "action");
        const std::optional<VoiceProducerFilter> picks = moderatedProducers(action);
        if (!picks) co_return refuse(r, QStringLiteral("unknown action"), QStringLiteral("VALIDATION_ERROR"));
        const std::optional<VoiceRoomView> room = m_rooms ? m_rooms->find(roomId) : std::nullopt;
        if (!room || !room->members.contains(moderatorId)) co_return refuse(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
        if (!mayModerate(*room, moderatorId)) co_return refuse(r, QStringLiteral("not a moderator"), QStringLiteral("PERMISSION_DENIED"));
        if (targetId == moderatorId) co_return refuse(r, QStringLiteral("cannot moderate yourself"), QStringLiteral("VALIDATION_ERROR"));
        if (!room->members.contains(targetId)) co_return refuse(r, QStringLiteral("participant not found"), QStringLiteral("NOT_FOUND"));

        const VoiceProducerFilter chosen = *picks;
        const bool kick = action == QLatin1String("kick");
        // Locked before the producers close, so the target's client cannot slip a new one in between.
        const QDateTime lockedUntil = m_service->clock().now().addMSecs(kModerationLock.count());
        if (!kick && m_rooms->lockMedia) m_rooms->lockMedia(roomId, targetId, action, chosen, lockedUntil, lockReason(action, lockedUntil));
        const QStringList closed = co_await m_rooms->closeProducers(roomId, targetId, chosen);
        QJsonObject applied{{"room_id", roomId},
                            {"target_user_id", targetId},
                            {"action", action},
                            {"moderator_id", moderatorId},
                            {"moderator_username", usernameOf(moderatorId)},
                            {"closed_producer_ids", QJsonArray::fromStringList(closed)}};
        QJsonObject reply{{"room_id", roomId},
                          {"target_user_id", targetId},
                          {"action", action},
                          {"closed_producer_ids", QJsonArray::fromStringList(closed)}};
        if (!kick) {
            const QString expires = lockedUntil.toUTC().toString(Qt::ISODateWithMs);
            applied.insert("lock_expires_at", expires);
            reply.insert("lock_expires_at", expires);
        }
        // Everyone but the moderator, who has the reply, hears it before the target leaves.
        for (const QString &member : room->members) {
            if (member == moderatorId || (kick && member == targetId)) continue;
            m_service->pushToUser(member, QStringLiteral("voice.moderation_applied"), applied);
        }
        if (kick) {
            m_service->pushToUser(targetId, QStringLiteral("voice.kicked"),
                                  {{"room_id", roomId}, {"moderator_username", usernameOf(moderatorId)}});
            co_await m_rooms->removeMember(roomId, targetId);
        }
        r.reply(reply);
    }

    DevService *m_service = nullptr;
    VoiceRoomDirectory *m_rooms = nullptr;
    const SpaceStore *m_spaces = nullptr;
    const ConversationStore *m_conversations = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeVoiceModerationFamily() { return std::make_unique<VoiceModerationFamily>(); }

} // namespace vintorra::devservice

// Soundboard: the sounds a call's members play for each other ("voice.soundboard.list", "…play",
// "…stop") with a cooldown per member and a limit of sounds per room, and the frames that tell the
// room ("voice.soundboard.play", "…room_busy", "…stop"). The built-in sounds are tones this
// service writes itself at start as WAV files and serves from its HTTP side under
// "/soundboard/bundled/", so nothing is downloaded from anywhere else.
#include "dev_service.h"
#include "families/families.h"
#include "families/space_store.h"
#include "families/voice_room_directory.h"

#include "core/utils/clock.h"

#include <QJsonArray>
#include <QtEndian>
#include <QtMath>

#include <map>

namespace vintorra::devservice {

namespace {

constexpr Millis kSoundboardCooldown = 2000ms;
constexpr Millis kSoundboardBusyWindow = 4000ms;
constexpr int kSoundboardBusyPlays = 3;
constexpr int kToneSampleRate = 44100;

// A mono 16-bit PCM WAV of a sine tone that fades out, so it ends without a click.
QByteArray toneWav(double frequency, int durationMs) {
    const int samples = kToneSampleRate * durationMs / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double fade = 1.0 - double(i) / samples;
        const double value = 0.5 * fade * std::sin(2.0 * M_PI * frequency * i / kToneSampleRate);
        qToLittleEndian<qint16>(qint16(value * 32767), pcm.data() + 2 * i);
    }
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kToneSampleRate);
    u32(kToneSampleRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

struct BundledSound {
    QString id;
    QString name;
    QString emoji;
    QString file;  // under /soundboard/bundled/
    double frequency;
    int durationMs;
};

const QList<BundledSound> &bundledSounds() {
    static const QList<BundledSound> sounds{
        {QStringLiteral("bundled-horn"), QStringLiteral("Гудок"), QStringLiteral("📯"), QStringLiteral("horn.wav"), 440.0, 700},
        {QStringLiteral("bundled-bell"), QStringLiteral("Колокольчик"), QStringLiteral("🔔"), QStringLiteral("bell.wav"), 880.0, 500},
        {QStringLiteral("bundled-drum"), QStringLiteral("Барабан"), QStringLiteral("🥁"), QStringLiteral("drum.wav"), 140.0, 400},
    };
    return sounds;
}

class SoundboardFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        for (const BundledSound &sound : bundledSounds()) m_files.insert(sound.file, toneWav(sound.frequency, sound.durationMs));
        m_rooms = service.stores().find<VoiceRoomDirectory>();
        m_spaces = service.stores().find<SpaceStore>();
        service.handleSession(QStringLiteral("voice.soundboard.list"), [this](const ServiceRequest &r, const Caller &c) {
            const QString spaceId = textArg(r, "space_id");
            if (!spaceId.isEmpty() && !mayUse(spaceId, c.user.id))
                return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
            r.reply(QJsonObject{{"bundled", bundledJson()},
                                {"custom", QJsonArray{}},
                                {"limits", QJsonObject{{"max_custom_sounds", 20},
                                                       {"max_file_size_bytes", 512 * 1024},
                                                       {"max_duration_ms", 5000},
                                                       {"allowed_mime_types", QJsonArray{"audio/mp4", "audio/mpeg", "audio/wav"}},
                                                       {"source_max_file_size_bytes", 20 * 1024 * 1024},
                                                       {"source_max_duration_ms", 60000},
                                                       {"volume_offset_db_min", -20.0},
                                                       {"volume_offset_db_max", 6.0}}}});
        });
        service.handleSession(QStringLiteral("voice.soundboard.play"), [this](const ServiceRequest &r, const Caller &c) { play(r, c.user.id); });
        service.handleSession(QStringLiteral("voice.soundboard.stop"), [this](const ServiceRequest &r, const Caller &c) {
            const auto room = roomOf(r, c.user.id);
            if (!room) return;
            pushToRoom(*room, QStringLiteral("voice.soundboard.stop"),
                       {{"room_id", room->id}, {"space_id", room->spaceId}, {"stopped_by_user_id", c.user.id}});
            r.reply(QJsonObject{{"room_id", room->id}});
        });
        // "/soundboard/bundled/<file>"
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/soundboard/bundled/"), [this](const QHttpServerRequest &h) {
            const QString file = h.url().path().section(QLatin1Char('/'), -1);
            const auto found = m_files.constFind(file);
            if (found == m_files.cend()) return httpError(QHttpServerResponse::StatusCode::NotFound, "no such sound");
            return httpBytes(*found, "audio/wav");
        });
    }

private:
    static void refuse(const ServiceRequest &r, const QString &code, std::optional<Millis> retryAfter = {}) {
        QJsonObject payload{{"code", code}};
        if (retryAfter) payload.insert(QStringLiteral("retry_after_ms"), qint64(retryAfter->count()));
        r.reply(payload);
    }

    bool mayUse(const QString &spaceId, const QString &userId) const {
        return m_spaces && m_spaces->permissionsOf(spaceId, userId).contains(QStringLiteral("voice:use_soundboard"));
    }

    // The room the request names, when the caller is in it; otherwise the refusal is sent.
    std::optional<VoiceRoomView> roomOf(const ServiceRequest &r, const QString &userId) {
        const std::optional<VoiceRoomView> room = m_rooms ? m_rooms->find(textArg(r, "room_id")) : std::nullopt;
        if (!room || !room->members.contains(userId)) {
            refuse(r, QStringLiteral("SOUNDBOARD_NOT_IN_ROOM"));
            return std::nullopt;
        }
        return room;
    }

    QJsonObject bundledSoundJson(const BundledSound &sound) const {
        const QString key = QStringLiteral("bundled/") + sound.file;
        return QJsonObject{{"id", sound.id},
                           {"name", sound.name},
                           {"emoji", sound.emoji},
                           {"sound_type", "bundled"},
                           {"duration_ms", sound.durationMs},
                           {"audio_asset_key", key},
                           {"audio_url", m_service->httpUrl(QStringLiteral("/soundboard/") + key).toString()},
                           {"status", "ready"},
                           {"volume_offset_db", 0.0}};
    }

    QJsonArray bundledJson() const {
        QJsonArray out;
        for (const BundledSound &sound : bundledSounds()) out.append(bundledSoundJson(sound));
        return out;
    }

    void pushToRoom(const VoiceRoomView &room, const QString &type, const QJsonObject &payload) {
        for (const QString &userId : room.members) m_service->pushToUser(userId, type, payload);
    }

    void play(const ServiceRequest &r, const QString &userId) {
        const auto room = roomOf(r, userId);
        if (!room) return;
        if (!room->spaceId.isEmpty() && !mayUse(room->spaceId, userId)) return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
        const QString soundId = textArg(r, "sound_id");
        const BundledSound *sound = nullptr;
        for (const BundledSound &candidate : bundledSounds())
            if (candidate.id == soundId) sound = &candidate;
        if (!sound) return refuse(r, QStringLiteral("SOUNDBOARD_NOT_FOUND"));

        const qint64 now = m_service->clock().monotonicMs();
        const QString memberKey = room->id + QLatin1Char('/') + userId;
        const qint64 readyAt = m_lastPlayOf.value(memberKey, -kSoundboardCooldown.count()) + kSoundboardCooldown.count();
        if (now < readyAt) return refuse(r, QStringLiteral("SOUNDBOARD_COOLDOWN"), Millis(readyAt - now));
        QList<qint64> &recent = m_recentPlays[room->id];
        recent.removeIf([now](qint64 at) { return now - at >= kSoundboardBusyWindow.count(); });
        if (recent.size() >= kSoundboardBusyPlays) {
            const Millis wait(recent.first() + kSoundboardBusyWindow.count() - now);
            pushToRoom(*room, QStringLiteral("voice.soundboard.room_busy"),
                       {{"room_id", room->id}, {"space_id", room->spaceId}, {"triggered_by_user_id", userId},
                        {"retry_after_ms", qint64(wait.count())}});
            return refuse(r, QStringLiteral("SOUNDBOARD_ROOM_BUSY"), wait);
        }
        recent.append(now);
        m_lastPlayOf.insert(memberKey, now);

        QJsonObject soundJson = bundledSoundJson(*sound);
        QJsonObject frame = soundJson;
        frame.remove(QStringLiteral("id"));
        frame.remove(QStringLiteral("status"));
        frame.insert(QStringLiteral("room_id"), room->id);
        frame.insert(QStringLiteral("space_id"), room->spaceId);
        frame.insert(QStringLiteral("sound_id"), sound->id);
        frame.insert(QStringLiteral("triggered_by_user_id"), userId);
        pushToRoom(*room, QStringLiteral("voice.soundboard.play"), frame);
        r.reply(QJsonObject{{"sound", soundJson}});
    }

    DevService *m_service = nullptr;
    const VoiceRoomDirectory *m_rooms = nullptr;
    const SpaceStore *m_spaces = nullptr;
    QHash<QString, QByteArray> m_files;
    QHash<QString, qint64> m_lastPlayOf;         // "<room>/<user>" → monotonic ms of the last play
    QHash<QString, QList<qint64>> m_recentPlays;  // room → plays within the busy window
};

} // namespace

std::unique_ptr<ServiceFamily> makeSoundboardFamily() { return std::make_unique<SoundboardFamily>(); }

} // namespace vintorra::devservice

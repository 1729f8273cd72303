// Soundboard: the sounds a call's members play for each other ("voice.soundboard.list", "…play",
// "…stop") with a cooldown per member and a limit of sounds per room, and the frames that tell the
// room ("voice.soundboard.play", "…room_busy", "…stop"). A space's managers ("voice:manage_soundboard")
// keep its own sounds ("voice.soundboard.sound.register", "…update", "…delete"): a registered sound
// comes from a confirmed upload of type "soundboard_sound", arrives "pending" and is processed in a
// later turn of the event loop; every change reaches the space's members as "voice.soundboard.sound_added",
// "…sound_updated" or "…sound_deleted". The built-in sounds are tones this
// service writes itself at start as WAV files and serves from its HTTP side under
// "/soundboard/bundled/", so nothing is downloaded from anywhere else.
#include "dev_service.h"
#include "families/families.h"
#include "families/space_store.h"
#include "families/voice_room_directory.h"

#include "core/utils/clock.h"

#include <QJsonArray>
#include <QTimer>
#include <QtEndian>
#include <QtMath>

#include <map>

namespace vintorra::devservice {

namespace {

// Counted for each pair of room and member, so a play in one room does not hold the member back in
// another.
constexpr Millis kSoundboardCooldown = 2000ms;
// Together with the next constant: a room takes three plays within 4000 ms, whoever makes them,
// and refuses the fourth until the oldest has left the window.
constexpr Millis kSoundboardBusyWindow = 4000ms;
constexpr int kSoundboardBusyPlays = 3;
constexpr int kToneSampleRate = 44100;
// Pending and ready sounds count against this limit for each space; failed ones do not.
constexpr int kMaxCustomSounds = 20;
constexpr qint64 kMaxSoundFileBytes = 512 * 1024;
constexpr int kMaxSoundNameLength = 32;
// Both bounds are allowed values. They are also sent with "voice.soundboard.list", so clients can
// apply the same range that badSoundFields() enforces.
constexpr double kMinVolumeOffsetDb = -20.0;
constexpr double kMaxVolumeOffsetDb = 6.0;

const QStringList &soundMimeTypes() {
    static const QStringList types{QStringLiteral("audio/mp4"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav")};
    return types;
}

// The length of an uploaded sound from its header: a PCM WAV's data size, or an MPEG-4 file's movie
// header ("mvhd"); 0 when neither tells.
qint64 soundDurationMs(const QByteArray &bytes) {
    // The byte rate is read at offset 28, where it stands when the "fmt " chunk comes first. The
    // "data" chunk is searched for, since other chunks may precede it. For example, 44100 data
    // bytes at 88200 bytes a second give 500 ms.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE") {
        const quint32 byteRate = bytes.size() >= 32 ? qFromLittleEndian<quint32>(bytes.constData() + 28) : 0;
        const qsizetype data = bytes.indexOf("data", 12);
        // Eight bytes must be there, the four letters and the size after them, or the read below
        // would pass the end. A zero rate would divide by zero.
        if (byteRate == 0 || data < 0 || data + 8 > bytes.size()) return 0;
        return qint64(qFromLittleEndian<quint32>(bytes.constData() + data + 4)) * 1000 / byteRate;
    }
    const qsizetype mvhd = bytes.indexOf("mvhd");
    if (mvhd < 0 || mvhd + 32 > bytes.size()) return 0;
    // Points past the four letters to the version byte, from which the offsets below count.
    const char *box = bytes.constData() + mvhd + 4;
    const bool wide = box[0] == 1;  // version 1 keeps 64-bit times
    if (wide && mvhd + 44 > bytes.size()) return 0;
    // Version and flags take 4 bytes, then come two times of 4 bytes each (timescale at 12,
    // duration at 16) or of 8 bytes each (timescale at 20, duration at 24). A timescale of 600
    // with a duration of 1500 gives 2500 ms.
    const quint32 timescale = qFromBigEndian<quint32>(box + (wide ? 20 : 12));
    const quint64 duration = wide ? qFromBigEndian<quint64>(box + 24) : qFromBigEndian<quint32>(box + 16);
    return timescale == 0 ? 0 : qint64(duration * 1000 / timescale);
}

// One sound of a space. It starts as "pending" with a length of 0, and process() makes it "ready"
// or "failed" once. The audio itself stays in the file store under fileId, and a file backs at
// most one sound.
struct CustomSound {
    QString id;
    QString spaceId;
    QString name;
    QString emoji;
    QString fileId;
    qint64 durationMs = 0;
    double volumeOffsetDb = 0.0;
    QString status;  // "pending", "ready" or "failed"
};

// A mono 16-bit PCM WAV of a sine tone that fades out, so it ends without a click.
QByteArray toneWav(double frequency, int durationMs) {
    // The horn's 700 ms make 44100 * 700 / 1000 = 30870 samples, which take 61740 bytes at two
    // bytes each.
    const int samples = kToneSampleRate * durationMs / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double fade = 1.0 - double(i) / samples;
        // The factor 0.5 and a fade of at most 1 keep the value within ±0.5, so the scaled sample
        // stays within a signed 16-bit range.
        const double value = 0.5 * fade * std::sin(2.0 * M_PI * frequency * i / kToneSampleRate);
        qToLittleEndian<qint16>(qint16(value * 32767), pcm.data() + 2 * i);
    }
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: the other 36 header bytes plus the samples,
    // so 61776 for the horn.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kToneSampleRate);
    // Bytes per second: 44100 samples of two bytes, or 88200. The next two fields are the bytes
    // per sample frame and the bits per sample; all three must change together if the format does.
    u32(kToneSampleRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

// A built-in sound and the tone it is made from. The id is what a play request names, while the
// file name is both the key in m_files and the last part of the download path.
struct BundledSound {
    QString id;
    QString name;
    QString emoji;
    QString file;  // under /soundboard/bundled/
    double frequency;
    int durationMs;
};

// The list is built once and lives until the program ends, so play() can hold a pointer into it.
const QList<BundledSound> &bundledSounds() {
    static const QList<BundledSound> sounds{
        {QStringLiteral("bundled-horn"), QStringLiteral("Гудок"), QStringLiteral("📯"), QStringLiteral("horn.wav"), 440.0, 700},
        {QStringLiteral("bundled-bell"), QStringLiteral("Колокольчик"), QStringLiteral("🔔"), QStringLiteral("bell.wav"), 880.0, 500},
        {QStringLiteral("bundled-drum"), QStringLiteral("Барабан"), QStringLiteral("🥁"), QStringLiteral("drum.wav"), 140.0, 400},
    };
    return sounds;
}

// Handlers check a request, change the lists held here, then reply and push. All state is in
// memory, and a custom sound is always looked up again by its id, because pointers into m_custom
// do not survive changes to the list.
class SoundboardFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        // The tones are computed once here and served from memory, keyed by the file name that
        // ends their URL.
        for (const BundledSound &sound : bundledSounds()) m_files.insert(sound.file, toneWav(sound.frequency, sound.durationMs));
        // Either store may be absent. Without rooms each play or stop is refused as not in the
        // room, and without spaces every permission check says no.
        m_rooms = service.stores().find<VoiceRoomDirectory>();
        m_spaces = service.stores().find<SpaceStore>();
        service.handleSession(QStringLiteral("voice.soundboard.list"), [this](const ServiceRequest &r, const Caller &c) {
            // An empty space id needs no permission and gives only the built-in sounds, because
            // registerSound() never stores a sound without a space.
            const QString spaceId = textArg(r, "space_id");
            if (!spaceId.isEmpty() && !mayUse(spaceId, c.user.id))
                return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
            r.reply(QJsonObject{{"bundled", bundledJson()},
                                {"custom", customJson(spaceId)},
                                {"limits", QJsonObject{{"max_custom_sounds", kMaxCustomSounds},
                                                       {"max_file_size_bytes", kMaxSoundFileBytes},
                                                       {"max_duration_ms", 5000},
                                                       {"allowed_mime_types", QJsonArray::fromStringList(soundMimeTypes())},
                                                       {"source_max_file_size_bytes", 20 * 1024 * 1024},
                                                       {"source_max_duration_ms", 60000},
                                                       {"volume_offset_db_min", kMinVolumeOffsetDb},
                                                       {"volume_offset_db_max", kMaxVolumeOffsetDb}}}});
        });
        service.handleSession(QStringLiteral("voice.soundboard.play"), [this](const ServiceRequest &r, const Caller &c) { play(r, c.user.id); });
        service.handleSession(QStringLiteral("voice.soundboard.stop"), [this](const ServiceRequest &r, const Caller &c) {
            const auto room = roomOf(r, c.user.id);
            // roomOf() has already sent the refusal, so a second reply here would be wrong. Being
            // in the room is enough to stop sounds; the cooldown and busy records stay as they
            // are.
            if (!room) return;
            pushToRoom(*room, QStringLiteral("voice.soundboard.stop"),
                       {{"room_id", room->id}, {"space_id", room->spaceId}, {"stopped_by_user_id", c.user.id}});
            r.reply(QJsonObject{{"room_id", room->id}});
        });
        service.handleSession(QStringLiteral("voice.soundboard.sound.register"),
                              [this](const ServiceRequest &r, const Caller &c) { registerSound(r, c.user.id); });
        service.handleSession(QStringLiteral("voice.soundboard.sound.update"),
                              [this](const ServiceRequest &r, const Caller &c) { updateSound(r, c.user.id); });
        service.handleSession(QStringLiteral("voice.soundboard.sound.delete"),
                              [this](const ServiceRequest &r, const Caller &c) { deleteSound(r, c.user.id); });
        // "/soundboard/custom/<sound id>": a space's own sound, small enough (512 KB) to send whole.
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/soundboard/custom/"), [this](const QHttpServerRequest &h) {
            // Only the last part of the path counts as the id, so "/soundboard/custom/sound-3"
            // looks up "sound-3".
            const QString id = h.url().path().section(QLatin1Char('/'), -1);
            const CustomSound *sound = customSound(id);
            const StoredFile *file = sound ? m_service->files().file(sound->fileId) : nullptr;
            // A pending or failed sound answers like an unknown one. This matches
            // customSoundJson(), which gives out a URL only for a ready sound.
            if (!file || sound->status != QLatin1String("ready"))
                return httpError(QHttpServerResponse::StatusCode::NotFound, "no such sound");
            return httpBytes(m_service->files().contentOf(*file), file->mimeType.toUtf8());
        });
        // "/soundboard/bundled/<file>"
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/soundboard/bundled/"), [this](const QHttpServerRequest &h) {
            const QString file = h.url().path().section(QLatin1Char('/'), -1);
            // The name is looked up among the generated tones and never used as a path on disk.
            const auto found = m_files.constFind(file);
            if (found == m_files.cend()) return httpError(QHttpServerResponse::StatusCode::NotFound, "no such sound");
            return httpBytes(*found, "audio/wav");
        });
    }

private:
    // A refusal is an ordinary reply that carries a "code", unlike replyFailure() in other
    // families. It does not end the handler, so callers return right after it. The wait is
    // included only when given, as for the cooldown and the busy room.
    static void refuse(const ServiceRequest &r, const QString &code, std::optional<Millis> retryAfter = {}) {
        QJsonObject payload{{"code", code}};
        if (retryAfter) payload.insert(QStringLiteral("retry_after_ms"), qint64(retryAfter->count()));
        r.reply(payload);
    }

    bool mayManage(const QString &spaceId, const QString &userId) const {
        return m_spaces && m_spaces->permissionsOf(spaceId, userId).contains(QStringLiteral("voice:manage_soundboard"));
    }

    bool mayUse(const QString &spaceId, const QString &userId) const {
        return m_spaces && m_spaces->permissionsOf(spaceId, userId).contains(QStringLiteral("voice:use_soundboard"));
    }

    // The room the request names, when the caller is in it; otherwise the refusal is sent.
    std::optional<VoiceRoomView> roomOf(const ServiceRequest &r, const QString &userId) {
        const std::optional<VoiceRoomView> room = m_rooms ? m_rooms->find(textArg(r, "room_id")) : std::nullopt;
        // An unknown room and a room the caller is not in get the same code, so the answer does
        // not tell whether the room exists.
        if (!room || !room->members.contains(userId)) {
            refuse(r, QStringLiteral("SOUNDBOARD_NOT_IN_ROOM"));
            return std::nullopt;
        }
        return room;
    }

    // The key "bundled/horn.wav" also forms the path "/soundboard/bundled/horn.wav", which the
    // route set up in install() serves. Changing one means changing the other.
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

    // The pointer leads into m_custom and holds only until a sound is added or removed. Null means
    // that no sound has this id; the space is not checked here, so callers compare it themselves.
    CustomSound *customSound(const QString &id) {
        for (CustomSound &sound : m_custom)
            if (sound.id == id) return &sound;
        return nullptr;
    }

    // Used for replies and pushes alike, so every client sees the same shape. "audio_url" is there
    // only when the sound is ready and "fail_reason" only when it failed; a pending sound has
    // neither.
    QJsonObject customSoundJson(const CustomSound &sound) const {
        QJsonObject json{{"id", sound.id},
                         {"name", sound.name},
                         {"emoji", sound.emoji},
                         {"sound_type", "custom"},
                         {"duration_ms", sound.durationMs},
                         {"audio_asset_key", QStringLiteral("custom/") + sound.id},
                         {"space_id", sound.spaceId},
                         {"checksum", sound.fileId},
                         {"status", sound.status},
                         {"volume_offset_db", sound.volumeOffsetDb}};
        if (sound.status == QLatin1String("ready"))
            json.insert(QStringLiteral("audio_url"), m_service->httpUrl(QStringLiteral("/soundboard/custom/") + sound.id).toString());
        if (sound.status == QLatin1String("failed")) json.insert(QStringLiteral("fail_reason"), QStringLiteral("Файл не читается как звук"));
        return json;
    }

    QJsonArray customJson(const QString &spaceId) const {
        QJsonArray out;
        for (const CustomSound &sound : m_custom)
            if (sound.spaceId == spaceId) out.append(customSoundJson(sound));
        return out;
    }

    // The member who made the change is in the list too and gets this push besides the reply, so a
    // client has to accept the same sound twice.
    void pushToSpace(const QString &spaceId, const QString &type, const QJsonObject &payload) {
        if (!m_spaces) return;
        for (const QString &userId : m_spaces->memberIdsOf(spaceId)) m_service->pushToUser(userId, type, payload);
    }

    // The name, emoji and offset of a register or update request; the refusal's code when one is bad.
    static std::optional<QString> badSoundFields(const ServiceRequest &r, bool offsetRequired) {
        // Trimmed before the test, so a name of spaces counts as empty. The length is in UTF-16
        // units, so most emoji in a name take two of the 32.
        const QString name = textArg(r, "name").trimmed();
        if (name.isEmpty() || name.size() > kMaxSoundNameLength) return QStringLiteral("SOUNDBOARD_NAME_INVALID");
        if (textArg(r, "emoji").trimmed().isEmpty()) return QStringLiteral("SOUNDBOARD_EMOJI_INVALID");
        const QJsonValue offset = r.payload().value(QStringLiteral("volume_offset_db"));
        // An update may leave the offset out and keep the old one, while a registration must send
        // it.
        if (offset.isUndefined() && !offsetRequired) return std::nullopt;
        // A string or null is refused as well as a number out of range: -20 and 6 pass, 6.5 does
        // not.
        if (!offset.isDouble() || offset.toDouble() < kMinVolumeOffsetDb || offset.toDouble() > kMaxVolumeOffsetDb)
            return QStringLiteral("SOUNDBOARD_VOLUME_OUT_OF_RANGE");
        return std::nullopt;
    }

    // The checks run from permission through the file and the fields to the space's limit, and the
    // first failure is the one reported. Nothing is stored before all have passed, so a refused
    // request leaves no trace.
    void registerSound(const ServiceRequest &r, const QString &userId) {
        const QString spaceId = textArg(r, "space_id");
        if (spaceId.isEmpty() || !mayManage(spaceId, userId)) return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
        const StoredFile *file = m_service->files().file(textArg(r, "media_file_id"));
        // A missing file, another user's, one of another type and one uploaded for another space
        // all get the same code.
        if (!file || file->ownerId != userId || file->fileType != QLatin1String("soundboard_sound") || file->spaceId != spaceId)
            return refuse(r, QStringLiteral("SOUNDBOARD_NOT_FOUND"));
        if (!file->confirmed) return refuse(r, QStringLiteral("SOUNDBOARD_FILE_NOT_READY"));
        // Looks through all spaces and at failed sounds too, so a file whose processing failed can
        // be registered again only after its sound is deleted.
        for (const CustomSound &sound : m_custom)
            if (sound.fileId == file->id) return refuse(r, QStringLiteral("SOUNDBOARD_FILE_ALREADY_REGISTERED"));
        if (const auto bad = badSoundFields(r, true)) return refuse(r, *bad);
        if (!soundMimeTypes().contains(file->mimeType)) return refuse(r, QStringLiteral("SOUNDBOARD_INVALID_FORMAT"));
        if (file->declaredSize > kMaxSoundFileBytes) return refuse(r, QStringLiteral("SOUNDBOARD_TOO_LARGE"));
        // Failed sounds take no place: with 19 ready and one failed the count is 19, and one more
        // can be registered.
        const auto active = std::count_if(m_custom.cbegin(), m_custom.cend(), [&spaceId](const CustomSound &s) {
            return s.spaceId == spaceId && s.status != QLatin1String("failed");
        });
        if (active >= kMaxCustomSounds) return refuse(r, QStringLiteral("SOUNDBOARD_LIMIT_REACHED"));

        // The number only grows, so an id is not used again after a deletion: with "sound-2"
        // deleted, the next is still "sound-3". The values follow the order of the fields in
        // CustomSound.
        CustomSound sound{QStringLiteral("sound-%1").arg(++m_lastSoundNumber), spaceId, textArg(r, "name").trimmed(),
                          textArg(r, "emoji").trimmed(), file->id, 0, r.payload().value("volume_offset_db").toDouble(),
                          QStringLiteral("pending")};
        m_custom.append(sound);
        r.reply(QJsonObject{{"sound", customSoundJson(sound)}});
        pushToSpace(spaceId, QStringLiteral("voice.soundboard.sound_added"), {{"space_id", spaceId}, {"sound", customSoundJson(sound)}});
        // Processing: the sound's length from its header, in a later turn.
        QTimer::singleShot(0, m_service, [this, id = sound.id] { process(id); });
    }

    // Takes the id rather than a pointer, since the sound may be deleted or the list changed
    // before this turn comes. If the sound or its file is gone, it ends without a push.
    void process(const QString &id) {
        CustomSound *sound = customSound(id);
        const StoredFile *file = sound ? m_service->files().file(sound->fileId) : nullptr;
        if (!file) return;
        sound->durationMs = soundDurationMs(m_service->files().contentOf(*file));
        // The length decides alone: a header that gives no length leaves 0, and the sound fails.
        sound->status = sound->durationMs > 0 ? QStringLiteral("ready") : QStringLiteral("failed");
        pushToSpace(sound->spaceId, QStringLiteral("voice.soundboard.sound_updated"),
                    {{"space_id", sound->spaceId}, {"sound", customSoundJson(*sound)}});
    }

    void updateSound(const ServiceRequest &r, const QString &userId) {
        const QString spaceId = textArg(r, "space_id");
        if (spaceId.isEmpty() || !mayManage(spaceId, userId)) return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
        CustomSound *sound = customSound(textArg(r, "sound_id"));
        if (!sound || sound->spaceId != spaceId) return refuse(r, QStringLiteral("SOUNDBOARD_NOT_FOUND"));
        // A failed sound never becomes ready, so it can be deleted but not edited.
        if (sound->status != QLatin1String("ready")) return refuse(r, QStringLiteral("SOUNDBOARD_NOT_READY"));
        if (const auto bad = badSoundFields(r, false)) return refuse(r, *bad);
        // All fields were checked above, so a refused update has changed none of them. Name and
        // emoji are always replaced; the offset only when it was sent.
        sound->name = textArg(r, "name").trimmed();
        sound->emoji = textArg(r, "emoji").trimmed();
        if (r.payload().contains(QStringLiteral("volume_offset_db"))) sound->volumeOffsetDb = r.payload().value("volume_offset_db").toDouble();
        r.reply(QJsonObject{{"sound", customSoundJson(*sound)}});
        pushToSpace(spaceId, QStringLiteral("voice.soundboard.sound_updated"), {{"space_id", spaceId}, {"sound", customSoundJson(*sound)}});
    }

    void deleteSound(const ServiceRequest &r, const QString &userId) {
        const QString spaceId = textArg(r, "space_id");
        if (spaceId.isEmpty() || !mayManage(spaceId, userId)) return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
        const QString id = textArg(r, "sound_id");
        const CustomSound *sound = customSound(id);
        if (!sound || sound->spaceId != spaceId) return refuse(r, QStringLiteral("SOUNDBOARD_NOT_FOUND"));
        // This leaves the pointer found above invalid, so the lines below use only the copied id.
        // The uploaded file is not touched, but its sound URL now answers "no such sound".
        m_custom.removeIf([&id](const CustomSound &s) { return s.id == id; });
        r.reply(QJsonObject{{"sound_id", id}});
        pushToSpace(spaceId, QStringLiteral("voice.soundboard.sound_deleted"), {{"space_id", spaceId}, {"sound_id", id}});
    }

    void pushToRoom(const VoiceRoomView &room, const QString &type, const QJsonObject &payload) {
        for (const QString &userId : room.members) m_service->pushToUser(userId, type, payload);
    }

    // Finds the room and the sound, then applies the member's cooldown and the room's limit, and
    // only then records the play and tells the room.
    void play(const ServiceRequest &r, const QString &userId) {
        const auto room = roomOf(r, userId);
        if (!room) return;
        // A room without a space has no permissions to ask for, so being in it is enough. Only
        // built-in sounds can be played there, since each custom sound has a space.
        if (!room->spaceId.isEmpty() && !mayUse(room->spaceId, userId)) return refuse(r, QStringLiteral("SOUNDBOARD_FORBIDDEN"));
        const QString soundId = textArg(r, "sound_id");
        const BundledSound *sound = nullptr;
        for (const BundledSound &candidate : bundledSounds())
            if (candidate.id == soundId) sound = &candidate;
        const CustomSound *custom = sound ? nullptr : customSound(soundId);
        // A sound of another space is treated as unknown, even if the caller belongs to that
        // space.
        if (custom && custom->spaceId != room->spaceId) custom = nullptr;
        if (!sound && !custom) return refuse(r, QStringLiteral("SOUNDBOARD_NOT_FOUND"));
        if (custom && custom->status != QLatin1String("ready")) return refuse(r, QStringLiteral("SOUNDBOARD_NOT_READY"));

        // Monotonic time, so setting the wall clock neither lengthens nor skips a wait.
        const qint64 now = m_service->clock().monotonicMs();
        const QString memberKey = room->id + QLatin1Char('/') + userId;
        // Without an earlier play the default of -2000 makes readyAt 0, so a first play is not
        // held back. After a play at 10000 it is 12000, and a try at 11500 is refused with 500 ms
        // to wait.
        const qint64 readyAt = m_lastPlayOf.value(memberKey, -kSoundboardCooldown.count()) + kSoundboardCooldown.count();
        if (now < readyAt) return refuse(r, QStringLiteral("SOUNDBOARD_COOLDOWN"), Millis(readyAt - now));
        QList<qint64> &recent = m_recentPlays[room->id];
        // A play exactly 4000 ms old has left the window. Old entries are dropped here, when the
        // next play reaches this point, not by a timer.
        recent.removeIf([now](qint64 at) { return now - at >= kSoundboardBusyWindow.count(); });
        if (recent.size() >= kSoundboardBusyPlays) {
            // Plays are appended in time order, so the first is the oldest. With plays at 1000,
            // 2500 and 3000, a fourth at 4000 has to wait 1000 + 4000 - 4000 = 1000 ms. The whole
            // room is told, not only the caller.
            const Millis wait(recent.first() + kSoundboardBusyWindow.count() - now);
            pushToRoom(*room, QStringLiteral("voice.soundboard.room_busy"),
                       {{"room_id", room->id}, {"space_id", room->spaceId}, {"triggered_by_user_id", userId},
                        {"retry_after_ms", qint64(wait.count())}});
            return refuse(r, QStringLiteral("SOUNDBOARD_ROOM_BUSY"), wait);
        }
        // Recorded only after both limits have passed, so a refused try does not make the wait
        // longer.
        recent.append(now);
        m_lastPlayOf.insert(memberKey, now);

        QJsonObject soundJson = sound ? bundledSoundJson(*sound) : customSoundJson(*custom);
        // The frame is the sound's JSON with "id" renamed to "sound_id" and without "status", as
        // only ready sounds get this far. The caller receives it as a room member and also gets
        // the unchanged sound in the reply.
        QJsonObject frame = soundJson;
        frame.remove(QStringLiteral("id"));
        frame.remove(QStringLiteral("status"));
        frame.insert(QStringLiteral("room_id"), room->id);
        frame.insert(QStringLiteral("space_id"), room->spaceId);
        frame.insert(QStringLiteral("sound_id"), soundId);
        frame.insert(QStringLiteral("triggered_by_user_id"), userId);
        pushToRoom(*room, QStringLiteral("voice.soundboard.play"), frame);
        r.reply(QJsonObject{{"sound", soundJson}});
    }

    DevService *m_service = nullptr;
    const VoiceRoomDirectory *m_rooms = nullptr;
    const SpaceStore *m_spaces = nullptr;
    QHash<QString, QByteArray> m_files;
    QList<CustomSound> m_custom;  // every space's own sounds, in the order they were registered
    int m_lastSoundNumber = 0;
    QHash<QString, qint64> m_lastPlayOf;         // "<room>/<user>" → monotonic ms of the last play
    QHash<QString, QList<qint64>> m_recentPlays;  // room → plays within the busy window
};

} // namespace

std::unique_ptr<ServiceFamily> makeSoundboardFamily() { return std::make_unique<SoundboardFamily>(); }

} // namespace vintorra::devservice

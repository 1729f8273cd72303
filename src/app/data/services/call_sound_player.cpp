/*
 * Answers the play and stop requests of the call sound channel with tones it synthesises as WAV
 * data, writes to a temporary directory and hands to a local player by path. A request runs from
 * the handler set in serve() to start(), which finds or writes the file, replaces what plays under
 * the same id and spawns play() to await the opening. They share m_playing, keyed by sound id; its
 * serial numbers let a coroutine that resumes late see that the entry now belongs to another
 * sound.
 */
#include "data/services/call_sound_player.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "data/services/call_sound_service.h"
#include "data/services/soundboard/sound_player_service.h"
#include "platform/method_channel.h"

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace vintorra {

namespace {

constexpr int callSoundRate = 22050;

// One note or pause of a call sound: frequencies sounded together (none for a pause).
struct CallSoundNote {
    double seconds;
    // The list does not own its numbers: they last as long as the call expression that spells out
    // the notes, so a note must not be stored beyond it.
    std::initializer_list<double> hertz;
};

QByteArray synthesiseCallSound(std::initializer_list<CallSoundNote> notes) {
    QByteArray samples;
    for (const CallSoundNote &note : notes) {
        // 0.4 s gives 8820 samples; a fraction of a sample is cut off.
        const int count = int(note.seconds * callSoundRate);
        // 6 ms fades keep the notes from clicking, also where the ringtone loops.
        const int fade = callSoundRate * 6 / 1000;
        for (int i = 0; i < count; ++i) {
            double value = 0;
            for (double hz : note.hertz) value += std::sin(2 * std::numbers::pi * hz * i / callSoundRate);
            // The mean of the tones stays within -1 to 1, so a chord cannot overflow the sample. A
            // pause skips the division by zero and is written as zero samples.
            if (note.hertz.size() > 0) value /= double(note.hertz.size());
            // With 132 fade samples the factor is 0 at the first sample, 0.5 at sample 66 and 1
            // from sample 132, then falls the same way to 0 at the last one.
            const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
            const auto sample = qint16(std::lround(value * envelope * 0.35 * 32767));
            const qint16 le = qToLittleEndian(sample);
            samples.append(reinterpret_cast<const char *>(&le), sizeof le);
        }
    }
    QByteArray wave;
    const auto put32 = [&wave](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&le), 4);
    };
    const auto put16 = [&wave](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&le), 2);
    };
    wave.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 36 bytes of WAVE, format chunk and data
    // header, plus the samples. The ringtone lasts 3 s, so 66150 samples make 132300 bytes and the
    // field holds 132336.
    put32(quint32(36 + samples.size()));
    wave.append("WAVEfmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(callSoundRate);
    // Bytes per second: 22050 mono samples of 2 bytes each, 44100.
    put32(callSoundRate * 2);
    put16(2);
    put16(16);
    wave.append("data");
    put32(quint32(samples.size()));
    wave.append(samples);
    return wave;
}

// The empty result marks an unknown asset for both callSoundWave() and fileFor(), so a new sound
// needs its entry here as well as its notes there.
QString callSoundFileName(const QString &asset) {
    if (asset == QLatin1StringView("audio/call.mp3")) return QStringLiteral("call.wav");
    if (asset == QLatin1StringView("audio/enter.mp3")) return QStringLiteral("enter.wav");
    if (asset == QLatin1StringView("audio/exit.mp3")) return QStringLiteral("exit.wav");
    return {};
}

} // namespace

QByteArray callSoundWave(const QString &asset) {
    const QString name = callSoundFileName(asset);
    if (name == QLatin1StringView("call.wav"))
        return synthesiseCallSound({{0.4, {440, 480}}, {0.2, {}}, {0.4, {440, 480}}, {2.0, {}}});
    if (name == QLatin1StringView("enter.wav")) return synthesiseCallSound({{0.12, {660}}, {0.03, {}}, {0.16, {880}}});
    if (name == QLatin1StringView("exit.wav")) return synthesiseCallSound({{0.12, {880}}, {0.03, {}}, {0.16, {587}}});
    return {};
}

CallSoundPlayer::CallSoundPlayer(SoundPlayerFactory &players, QObject *parent) : QObject(parent), m_players(players) {}

CallSoundPlayer::~CallSoundPlayer() {
    // Zero means that serve() never stored a handler. The sounds are stopped in this body, while
    // m_files and the WAV files in it still exist.
    if (m_installation) MethodChannel(CallSoundService::channelName()).removeMethodCallHandler(m_installation);
    while (!m_playing.empty()) silence(m_playing.begin()->first);
}

void CallSoundPlayer::serve() {
    QPointer<CallSoundPlayer> self(this);
    // The handler holds a guarded pointer, so a call that comes after the player is gone gets an
    // error instead of reaching a dead object.
    m_installation = MethodChannel(CallSoundService::channelName()).setMethodCallHandler([self](const MethodCall &call) {
        if (!self) return MethodResult::error(QStringLiteral("missing_plugin"), QStringLiteral("The sound player has closed"));
        const QVariantMap args = call.arguments.toMap();
        const QString id = args.value(QStringLiteral("id")).toString();
        if (id.isEmpty()) return MethodResult::error(QStringLiteral("bad_arguments"), QStringLiteral("A sound needs an id"));
        if (call.method == QLatin1StringView("stop")) {
            // An id with nothing playing is a success too, since silence() then does nothing.
            self->silence(id);
            return MethodResult::success();
        }
        if (call.method != QLatin1StringView("play")) return MethodResult::notImplemented();
        const auto failure = self->start(id, args.value(QStringLiteral("asset")).toString(), args.value(QStringLiteral("loop")).toBool());
        if (failure) return MethodResult::error(failure->first, failure->second);
        return MethodResult::success();
    });
}

std::optional<std::pair<QString, QString>> CallSoundPlayer::start(const QString &id, const QString &asset, bool looping) {
    // The file is looked up before anything is stopped, so a request for an unknown asset leaves
    // the sound playing under this id alone.
    const QString path = fileFor(asset);
    if (path.isEmpty()) return std::pair{QStringLiteral("unknown_asset"), QStringLiteral("No sound %1").arg(asset)};
    silence(id);
    Playing playing;
    try {
        playing.player = m_players.create();
    } catch (...) {
        return std::pair{QStringLiteral("no_player"), currentErrorText(std::current_exception())};
    }
    playing.serial = ++m_serial;
    playing.asset = asset;
    playing.looping = looping;
    // Set before play() opens the file, because a player keeps the output it opened on.
    playing.player->setAudioDevice(m_device);
    playing.player->setLooping(looping);
    playing.player->setVolumePercent(100);
    const quint64 serial = playing.serial;
    // The entry must be in the table before play() runs, which fetches its player with at().
    m_playing.insert_or_assign(id, std::move(playing));
    spawn(play(id, asset, path, serial), "call sound");
    return std::nullopt;
}

void CallSoundPlayer::setAudioDevice(const QString &device) {
    if (device == m_device) return;
    m_device = device;
    // A player keeps the output it opened on: a looped sound starts again on the new one, a
    // short one ends where it began.
    QList<std::pair<QString, QString>> looped;
    // Collected as copies first, because start() erases and inserts entries of m_playing and would
    // upset this loop.
    for (const auto &[id, playing] : m_playing)
        if (playing.looping) looped.append({id, playing.asset});
    for (const auto &[id, asset] : std::as_const(looped)) {
        if (const auto failure = start(id, asset, true))
            qDebug().noquote() << QStringLiteral("⚠️ CallSoundPlayer: cannot move %1 to the new output: %2").arg(asset, failure->second);
    }
}

bool CallSoundPlayer::isPlaying(const QString &id) const {
    const auto it = m_playing.find(id);
    // A short sound that has run out keeps its entry until its id is played or stopped again, so
    // the player itself has to be asked.
    return it != m_playing.end() && it->second.player->isPlaying();
}

// Each WAV is synthesised on first use and reused from the temporary directory, which is created
// on first need. An empty path stands for an unknown name, an unusable directory or a failed
// write.
QString CallSoundPlayer::fileFor(const QString &asset) {
    const QString name = callSoundFileName(asset);
    if (name.isEmpty()) return {};
    if (!m_files) m_files = std::make_unique<QTemporaryDir>();
    if (!m_files->isValid()) return {};
    const QString path = m_files->filePath(name);
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(callSoundWave(asset)) < 0) return {};
    }
    return path;
}

void CallSoundPlayer::silence(const QString &id) {
    // Out of the table first: the stopped player's wait ends inside stop() and must find no entry.
    const auto it = m_playing.find(id);
    if (it == m_playing.end()) return;
    const std::unique_ptr<SoundPlayer> player = std::move(it->second.player);
    // The id may be a reference to the key inside this entry, as it is when the destructor calls,
    // so it must not be read after the erase.
    m_playing.erase(it);
    player->stop();
}

// The arguments are taken by value because the coroutine outlasts the call in start() that made
// them.
QCoro::Task<> CallSoundPlayer::play(QString id, QString asset, QString path, quint64 serial) {
    QPointer<CallSoundPlayer> self(this);
    SoundPlayer *player = m_playing.at(id).player.get();
    std::exception_ptr failure;
    try {
        co_await player->open(path);
    } catch (...) {
        failure = std::current_exception();
    }
    // After the wait the player may have been destroyed by silence(), so the code below goes back
    // to the table and does not use the raw pointer again.
    if (!self || !failure) co_return;
    const auto it = self->m_playing.find(id);
    // Stopped or replaced meanwhile: that is no failure of this sound.
    if (it == self->m_playing.end() || it->second.serial != serial) co_return;
    qDebug().noquote() << QStringLiteral("⚠️ CallSoundPlayer: cannot play %1: %2").arg(asset, currentErrorText(failure));
    self->m_playing.erase(it);
}

} // namespace vintorra

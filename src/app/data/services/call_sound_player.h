#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <utility>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

class SoundPlayer;
class SoundPlayerFactory;

// The sounds of calls as WAV files of our own making: "audio/call.mp3" (the ringtone, a ring
// pattern with its pause, made to loop), "audio/enter.mp3" (two rising notes) and
// "audio/exit.mp3" (two falling notes). Empty for any other asset name.
QByteArray callSoundWave(const QString &asset);

// This program's side of the call sound channel: it serves the "play" and "stop" requests of
// CallSoundService with local sound players, one per sound id. A new "play" of an id replaces
// the sound playing under it; "stop" silences it; a looped sound plays until it is stopped. The
// answer to a request only says that it was taken: a sound that fails to play later is written
// to the debug print.
class CallSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit CallSoundPlayer(SoundPlayerFactory &players, QObject *parent = nullptr);
    ~CallSoundPlayer() override;

    // Takes the channel over; the destructor gives it up unless someone took it over since.
    void serve();

    // The output of the call sounds ("auto" or empty: the default output): the sounds started from
    // now on play there, and a looped one playing (the ringtone) starts again there.
    void setAudioDevice(const QString &device);
    const QString &audioDevice() const { return m_device; }
    bool isPlaying(const QString &id) const;

private:
    struct Playing {
        std::unique_ptr<SoundPlayer> player;
        quint64 serial = 0;
        QString asset;
        bool looping = false;
    };

    QString fileFor(const QString &asset);
    void silence(const QString &id);
    // Plays `asset` under `id` in place of what plays there; the failure's code and text if it cannot start.
    std::optional<std::pair<QString, QString>> start(const QString &id, const QString &asset, bool looping);
    QCoro::Task<> play(QString id, QString asset, QString path, quint64 serial);

    SoundPlayerFactory &m_players;
    std::map<QString, Playing> m_playing;
    quint64 m_serial = 0;
    quint64 m_installation = 0;
    QString m_device;
    std::unique_ptr<QTemporaryDir> m_files;
};

} // namespace vintorra

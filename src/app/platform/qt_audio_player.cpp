/*
 * Plays audio through a QMediaPlayer and passes its state on as the AudioPlayer signals. The
 * constructor's connections last as long as the player, while open adds three of its own and
 * removes them once its wait ends. Opening also starts playback, and m_openSerial lets a waiting
 * open notice that a later one has replaced it.
 */
#include "platform/qt_audio_player.h"

#include "core/utils/completer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

#include <stdexcept>

namespace vintorra {

QtAudioPlayer::QtAudioPlayer(QObject *parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        Q_EMIT playingChanged(state == QMediaPlayer::PlayingState);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        const bool completed = status == QMediaPlayer::EndOfMedia;
        // Signals changes only: loading and buffering repeat false and stay silent, the end of the
        // media sends true, and the next other status sends false.
        if (completed == m_completed) return;
        m_completed = completed;
        Q_EMIT completedChanged(completed);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) { Q_EMIT failed(text); });
}

QtAudioPlayer::~QtAudioPlayer() = default;

QCoro::Task<> QtAudioPlayer::open(QUrl url) {
    // Each open takes the next number and keeps it in its coroutine, to compare with the latest
    // one.
    const quint64 serial = ++m_openSerial;
    Completer<bool> opened;
    // The object may be destroyed while the coroutine waits; this pointer then turns null.
    QPointer<QtAudioPlayer> self(this);
    // Whichever comes first: the media is there, the player refuses it, or another open replaces it.
    const auto statusLink = connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [opened](QMediaPlayer::MediaStatus s) mutable {
        if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::BufferedMedia)
            opened.complete(true);
        else if (s == QMediaPlayer::InvalidMedia)
            opened.failWith(std::runtime_error("invalid media"));
    });
    const auto errorLink = connect(m_player, &QMediaPlayer::errorOccurred, this, [opened](QMediaPlayer::Error, const QString &text) mutable {
        opened.failWith(std::runtime_error(text.isEmpty() ? std::string("playback error") : text.toStdString()));
    });
    // If open 1 still waits when open 2 sets its source, open 1 compares 1 with 2 and fails, while
    // open 2 finds its own number and carries on.
    const auto replacedLink = connect(m_player, &QMediaPlayer::sourceChanged, this, [opened, serial, this](const QUrl &) mutable {
        if (serial != m_openSerial) opened.failWith(std::runtime_error("replaced by another open"));
    });
    // The connections above come first, because these calls may already emit the signals they wait
    // for.
    m_player->stop();
    m_player->setSource(url);
    m_player->setPosition(0);
    m_player->play();
    const QMediaPlayer::MediaStatus now = m_player->mediaStatus();
    // Media that is already loaded may bring no further status signal, and the wait would then not
    // end.
    if (now == QMediaPlayer::LoadedMedia || now == QMediaPlayer::BufferedMedia) opened.complete(true);
    try {
        co_await opened.wait();
    } catch (...) {
        // The commas put all three calls under the check. Without them each open would leave its
        // connections on the player; a destroyed player has already dropped them.
        if (self) disconnect(statusLink), disconnect(errorLink), disconnect(replacedLink);
        throw;
    }
    if (self) disconnect(statusLink), disconnect(errorLink), disconnect(replacedLink);
}

void QtAudioPlayer::playOrPause() {
    // Stopped counts like paused here: both start playback.
    if (m_player->playbackState() == QMediaPlayer::PlayingState) m_player->pause();
    else m_player->play();
}

void QtAudioPlayer::seek(std::chrono::milliseconds position) { m_player->setPosition(position.count()); }

void QtAudioPlayer::stop() { m_player->stop(); }

bool QtAudioPlayer::isPlaying() const { return m_player->playbackState() == QMediaPlayer::PlayingState; }

std::chrono::milliseconds QtAudioPlayer::position() const { return std::chrono::milliseconds(m_player->position()); }

std::chrono::milliseconds QtAudioPlayer::duration() const { return std::chrono::milliseconds(m_player->duration()); }

} // namespace vintorra

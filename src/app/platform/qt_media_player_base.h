#pragma once

#include "core/utils/completer.h"
#include "platform/audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

#include <stdexcept>

namespace vintorra {

// What the audio and the video player over QMediaPlayer share: the reports, and an opening that
// completes once the media is there (or fails with the player's text). `Interface` is AudioPlayer
// or one of its kinds. Only the two players' sources include this, so QtMultimedia stays out of
// other compile lines.
template <class Interface>
class QtMediaPlayerBase : public Interface {
public:
    explicit QtMediaPlayerBase(QObject *parent)
        : Interface(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
        m_player->setAudioOutput(m_output);
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { reportPlaying(); });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
        QObject::connect(m_player, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            const bool completed = status == QMediaPlayer::EndOfMedia;
            if (completed == m_completed) return;
            m_completed = completed;
            Q_EMIT this->completedChanged(completed);
        });
        // QMediaPlayer keeps its playing state after an error (and goes back to it on the next
        // play), though it plays nothing until it opens media anew: a failed player is not playing.
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            m_failed = true;
            reportPlaying();
            Q_EMIT this->failed(text);
        });
    }

    QCoro::Task<> open(QUrl url) override {
        Completer<bool> opened;
        QPointer<QObject> self(this);
        // The same address again must load anew (a retry after an error): the player keeps its
        // media when given the address it already has.
        m_player->stop();
        m_failed = false;
        m_player->setSource(QUrl());
        m_player->setSource(url);
        // Whichever comes first: the media is there, the player refuses it, or another open replaces it.
        const auto statusLink = QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
                                                 [opened](QMediaPlayer::MediaStatus s) mutable {
            if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::BufferedMedia)
                opened.complete(true);
            else if (s == QMediaPlayer::InvalidMedia)
                opened.failWith(std::runtime_error("invalid media"));
        });
        const auto errorLink = QObject::connect(m_player, &QMediaPlayer::errorOccurred, this,
                                                [opened](QMediaPlayer::Error, const QString &text) mutable {
            opened.failWith(std::runtime_error(text.isEmpty() ? std::string("playback error") : text.toStdString()));
        });
        const auto replacedLink = QObject::connect(m_player, &QMediaPlayer::sourceChanged, this, [opened](const QUrl &) mutable {
            opened.failWith(std::runtime_error("replaced by another open"));
        });
        m_player->play();
        // The player may have decided already, before the links above were made.
        const QMediaPlayer::MediaStatus now = m_player->mediaStatus();
        if (now == QMediaPlayer::LoadedMedia || now == QMediaPlayer::BufferingMedia || now == QMediaPlayer::BufferedMedia)
            opened.complete(true);
        else if (now == QMediaPlayer::InvalidMedia || m_player->error() != QMediaPlayer::NoError)
            opened.failWith(std::runtime_error(m_player->errorString().isEmpty() ? std::string("invalid media")
                                                                                 : m_player->errorString().toStdString()));
        std::exception_ptr failure;
        try {
            co_await opened.wait();
        } catch (...) {
            failure = std::current_exception();
        }
        if (self) {
            QObject::disconnect(statusLink);
            QObject::disconnect(errorLink);
            QObject::disconnect(replacedLink);
        }
        if (failure) std::rethrow_exception(failure);
    }

    void playOrPause() override {
        if (m_player->playbackState() == QMediaPlayer::PlayingState) m_player->pause();
        else m_player->play();
    }
    void seek(std::chrono::milliseconds position) override { m_player->setPosition(position.count()); }
    void stop() override { m_player->stop(); }

    bool isPlaying() const override { return !m_failed && m_player->playbackState() == QMediaPlayer::PlayingState; }
    std::chrono::milliseconds position() const override { return std::chrono::milliseconds(m_player->position()); }
    std::chrono::milliseconds duration() const override { return std::chrono::milliseconds(m_player->duration()); }

protected:
    QMediaPlayer *mediaPlayer() const { return m_player; }

private:
    void reportPlaying() {
        const bool playing = isPlaying();
        if (playing == m_reportedPlaying) return;
        m_reportedPlaying = playing;
        Q_EMIT this->playingChanged(playing);
    }

    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    bool m_completed = false;
    bool m_failed = false;  // since the last opening
    bool m_reportedPlaying = false;
};

} // namespace vintorra

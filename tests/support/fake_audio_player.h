#pragma once

#include "platform/audio_player.h"
#include "platform/video_player.h"

#include <QStringList>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

#include <optional>
#include <stdexcept>

namespace vintorra::testing {

// A player's stand-in: records what it was asked ("open <url>", "stop", "toggle", "seek <ms>"),
// plays as soon as it opens unless the test holds or refuses the opening, and emits the reports
// the test asks for. `Interface` is AudioPlayer or VideoPlayer.
template <class Interface>
class FakeMediaPlayer : public Interface {
public:
    QStringList calls;
    bool holdOpens = false;
    std::optional<QString> refuseWith;

    QCoro::Task<> open(QUrl url) override {
        calls << QStringLiteral("open ") + url.toString();
        if (holdOpens) {
            Completer<bool> held;
            m_held = held;
            co_await held.wait();
        }
        if (refuseWith) {
            // As QMediaPlayer does: a report, and the opening fails.
            Q_EMIT this->failed(*refuseWith);
            throw std::runtime_error(refuseWith->toStdString());
        }
        report(std::chrono::milliseconds::zero(), std::chrono::milliseconds::zero());  // new media, length not known yet
        opened();
        setPlaying(true);
    }
    // Ends a held opening.
    void releaseOpen() {
        if (m_held) m_held->complete(true);
        m_held.reset();
    }
    void playOrPause() override {
        calls << QStringLiteral("toggle");
        setPlaying(!m_playing);
    }
    void seek(std::chrono::milliseconds position) override {
        calls << QStringLiteral("seek %1").arg(position.count());
        report(position, m_duration);
    }
    void stop() override {
        calls << QStringLiteral("stop");
        setPlaying(false);
        report(std::chrono::milliseconds::zero(), m_duration);
    }
    bool isPlaying() const override { return m_playing; }
    std::chrono::milliseconds position() const override { return m_position; }
    std::chrono::milliseconds duration() const override { return m_duration; }

    void setPlaying(bool playing) {
        if (playing == m_playing) return;
        m_playing = playing;
        Q_EMIT this->playingChanged(playing);
    }
    void report(std::chrono::milliseconds position, std::chrono::milliseconds duration) {
        if (duration != m_duration) {
            m_duration = duration;
            Q_EMIT this->durationChanged(duration.count());
        }
        m_position = position;
        Q_EMIT this->positionChanged(position.count());
    }
    void finish() {
        setPlaying(false);
        Q_EMIT this->completedChanged(true);
    }
    // A failure the player reports while it plays.
    void fail(const QString &text) { Q_EMIT this->failed(text); }

protected:
    virtual void opened() {}

private:
    bool m_playing = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    std::optional<Completer<bool>> m_held;
};

using FakeAudioPlayer = FakeMediaPlayer<AudioPlayer>;

// The video player's stand-in: as above, keeping the view it draws into; it waits for data from
// each opening until the media is there.
class FakeVideoPlayer : public FakeMediaPlayer<VideoPlayer> {
public:
    QObject *output = nullptr;

    void setVideoOutput(QObject *view) override { output = view; }
    void setBuffering(bool buffering) { Q_EMIT bufferingChanged(buffering); }

protected:
    void opened() override { setBuffering(false); }
};

} // namespace vintorra::testing

/*
 * Turns the reports of a shared player into the state of one card, and the card's taps into calls
 * on that player. toggle() either flips the player, when it already holds this card's file, or
 * spawns start(), which fetches an address and hands it over. While the file is the active one,
 * follow() keeps four more connections that write m_playing, m_position and m_duration. changed()
 * announces the card's state and positionChanged() the time line, so a step touching both sends
 * both.
 */
#include "presentation/widgets/messages/audio_card_model.h"

#include "core/utils/task.h"
#include "presentation/services/attachment_files.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/attachment_rules.h"
#include "presentation/utils/registered_service.h"

#include <QPointer>

namespace vintorra {

using std::chrono::milliseconds;

AudioCardModel::AudioCardModel(QObject *parent)
    : AudioCardModel(registeredService<MediaPlaybackService>(), registeredService<AttachmentFiles>(), registeredService<SnackBarService>(),
                     parent) {}

// The services are not owned and may be null: without a player the card is never active and
// toggle() does nothing.
AudioCardModel::AudioCardModel(MediaPlaybackService *playback, AttachmentFiles *files, SnackBarService *snackBar,
                               QObject *parent)
    : QObject(parent), m_playback(playback), m_files(files), m_snackBar(snackBar) {
    // These two connections last as long as the card; the ones follow() makes come and go with the
    // active file.
    if (m_playback) {
        connect(m_playback, &MediaPlaybackService::activeFileIdChanged, this, &AudioCardModel::onActiveFile);
        connect(m_playback, &MediaPlaybackService::playbackFailed, this, &AudioCardModel::onPlaybackFailed);
    }
}

void AudioCardModel::setFileId(const QString &fileId) {
    if (fileId == m_fileId) return;
    m_fileId = fileId;
    // The old file's connections go first, or its reports would be written into the new file's
    // state.
    follow(false);
    m_playing = false;
    m_position = m_duration = milliseconds::zero();
    // A card made while its file is the player's picks up where the player is.
    if (active()) {
        m_playing = m_playback->isPlaying();
        m_position = m_playback->position();
        m_duration = m_playback->duration();
        follow(true);
    }
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

void AudioCardModel::setFileSize(qint64 size) {
    if (size == m_fileSize) return;
    m_fileSize = size;
    Q_EMIT changed();
    Q_EMIT positionChanged();  // the time line shows the size while another file plays
}

// Asked of the player each time, not stored. An empty id is never active, even if the player's own
// id is empty too.
bool AudioCardModel::active() const {
    return m_playback && !m_fileId.isEmpty() && m_playback->activeFileId() == m_fileId;
}

void AudioCardModel::onActiveFile(const QString &fileId) {
    if (fileId == m_fileId && !m_fileId.isEmpty()) {
        if (!m_following) follow(true);
    } else if (m_following) {
        follow(false);
        m_playing = false;
        m_position = milliseconds::zero();
        Q_EMIT positionChanged();
    }
    // Sent whether or not this card is concerned, as `active` has no stored value to compare with.
    Q_EMIT changed();
}

void AudioCardModel::onPlaybackFailed(const QString &fileId) {
    // A card still fetching its address learns of its own opening's failure from the opening.
    if (fileId != m_fileId || m_fileId.isEmpty() || m_loading) return;
    m_playing = false;
    m_position = milliseconds::zero();
    tellFailure();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

void AudioCardModel::tellFailure() {
    if (m_snackBar) m_snackBar->showMessage(QStringLiteral("Не удалось воспроизвести аудио"), 4s, {}, {}, true);
}

// Earlier links are dropped even when turning on, so a second follow(true) cannot deliver each
// report twice.
void AudioCardModel::follow(bool on) {
    for (const auto &link : std::as_const(m_playerLinks)) disconnect(link);
    m_playerLinks.clear();
    m_following = on;
    if (!on || !m_playback) return;
    m_playerLinks << connect(m_playback, &MediaPlaybackService::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        Q_EMIT changed();
    });
    m_playerLinks << connect(m_playback, &MediaPlaybackService::positionChanged, this, [this](qint64 ms) {
        m_position = milliseconds(ms);
        Q_EMIT positionChanged();
    });
    m_playerLinks << connect(m_playback, &MediaPlaybackService::durationChanged, this, [this](qint64 ms) {
        m_duration = milliseconds(ms);
        Q_EMIT positionChanged();
    });
    // Only the turn to completed matters: it takes the card back to the start, not playing.
    m_playerLinks << connect(m_playback, &MediaPlaybackService::completedChanged, this, [this](bool completed) {
        if (!completed) return;
        m_playing = false;
        m_position = milliseconds::zero();
        Q_EMIT changed();
        Q_EMIT positionChanged();
    });
}

QString AudioCardModel::timeText() const { return attachmentrules::audioTimeText(active(), m_position, m_duration, m_fileSize); }
double AudioCardModel::seekMaximum() const { return attachmentrules::seekMaximum(m_duration); }
double AudioCardModel::seekValue() const { return attachmentrules::seekValue(m_position, m_duration); }

void AudioCardModel::toggle() {
    if (m_loading || !m_playback || m_status != QLatin1StringView("ready")) return;
    if (active()) {
        m_playback->playOrPause();
        return;
    }
    if (!m_files) return;
    // Set before the spawn, because the coroutine can run at once and clear the flag itself; it
    // also makes a second tap do nothing.
    m_loading = true;
    Q_EMIT changed();
    spawn(start(), "AudioCardModel.start");
}

QCoro::Task<> AudioCardModel::start() {
    // The card may be destroyed during either wait, so `self` is checked before members are
    // touched again.
    QPointer<AudioCardModel> self(this);
    // A local reference, because hasFailed() is asked after the second wait, when the card and its
    // m_playback may be gone.
    MediaPlaybackService &playback = *m_playback;
    const QString fileId = m_fileId;
    // Stays false when either wait throws, which leads to tellFailure() below.
    bool started = false;
    try {
        auto fetching = m_files->downloadUrl(fileId);
        const QString url = co_await fetching;
        if (!self || self->m_fileId != fileId) co_return;
        auto playing = playback.playFromUrl(fileId, url);
        co_await playing;
        // The player may have failed between the opening and this turn.
        started = !playback.hasFailed();
    } catch (...) {
    }
    if (!self || m_fileId != fileId) co_return;
    m_loading = false;
    if (started) m_playing = true;
    else tellFailure();
    Q_EMIT changed();
}

// m_position is not written here; it moves with the player's next report. Fractions are cut:
// 1500.7 becomes 1500 ms.
void AudioCardModel::seek(double positionMs) {
    if (!active()) return;
    m_playback->seek(milliseconds(static_cast<qint64>(positionMs)));
}

} // namespace vintorra

/*
 * Reads an animated picture into memory on a worker thread and plays it by timer, keeping one
 * decoded frame at a time. load starts loadAndStart, which stores the bytes and calls
 * restartCodec; that opens a reader at the first frame and hands over to renderNextFrame. Each
 * frame schedules the next, and the last one schedules restartCodec, which makes the loop. The
 * steps carry the generation of their load and stop once a newer load has raised it.
 */
#include "presentation/widgets/messages/looping_gif_player.h"

#include "core/utils/task.h"
#include "presentation/services/network_image_cache.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

#include <qcoro/qcorofuture.h>

namespace vintorra {

namespace {

constexpr Millis kDefaultFrameDelay{100};
constexpr Millis kRebuildRetry{120};
constexpr Millis kSkipFrame{16};
constexpr Millis kRestartAfterFailures{100};
constexpr int kMaxConsecutiveFailures = 5;

std::optional<QByteArray> readBounded(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > LoopingGifPlayer::kMaxFileBytes) return std::nullopt;
    // Asking for one byte over the limit shows a file that grew after the size check, which the
    // next line then refuses.
    QByteArray bytes = file.read(LoopingGifPlayer::kMaxFileBytes + 1);
    if (bytes.size() > LoopingGifPlayer::kMaxFileBytes) return std::nullopt;
    return bytes;
}

} // namespace

LoopingGifPlayer::LoopingGifPlayer(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

LoopingGifPlayer::~LoopingGifPlayer() {
    ++m_generation;
    dispose(false);
}

void LoopingGifPlayer::load(const QString &path) {
    const quint64 generation = ++m_generation;
    // The old frame is dropped before the signals go out, so a view that reads the player then
    // finds no frame and the loading flag set.
    dispose(true);
    Q_EMIT stateChanged();
    Q_EMIT frameChanged();
    spawn(loadAndStart(generation, path), "LoopingGifPlayer.load");
}

QCoro::Task<> LoopingGifPlayer::loadAndStart(quint64 generation, QString path) {
    QPointer<LoopingGifPlayer> self(this);
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readBounded, path);
    const std::optional<QByteArray> bytes = co_await reading;
    if (!self || generation != m_generation) co_return;
    if (!bytes || bytes->isEmpty()) {
        setState(false, true);
        co_return;
    }
    m_bytes = *bytes;
    restartCodec(generation);
}

void LoopingGifPlayer::restartCodec(quint64 generation) {
    if (generation != m_generation || m_bytes.isEmpty()) return;
    // The reader uses the buffer and the buffer uses m_bytes, so the reader must go before the
    // buffer is replaced. The bytes stay in memory because each loop decodes them again.
    m_reader.reset();
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    auto reader = std::make_unique<QImageReader>(m_buffer.get());
    const QSize size = reader->size();
    const bool usable = reader->canRead() && size.isValid() &&
                        static_cast<qint64>(size.width()) * size.height() <= kMaxPixels;
    if (!usable) {
        m_buffer.reset();
        // Only a player with no frame yet reports an error; otherwise the last frame stays up and
        // the rebuild is tried again after 120 ms.
        if (m_frame.isNull()) setState(false, true);
        else scheduleTick(kRebuildRetry, &LoopingGifPlayer::restartCodec, generation);
        return;
    }
    m_reader = std::move(reader);
    // imageCount gives 0 when the format cannot tell, and such a file is then treated as a still
    // picture.
    m_frameCount = std::max(1, m_reader->imageCount());
    m_frameIndex = 0;
    m_failures = 0;
    renderNextFrame(generation);
}

void LoopingGifPlayer::renderNextFrame(quint64 generation) {
    if (generation != m_generation || !m_reader) return;
    QImage image = m_reader->read();
    if (image.isNull()) {
        ++m_failures;
        ++m_frameIndex;
        // Without an earlier frame to keep showing, one failed read is an error. Later on, a bad
        // frame is skipped after 16 ms, while five in a row or the end of the file restart the
        // loop after 100 ms.
        if (m_failures >= kMaxConsecutiveFailures || m_frame.isNull()) {
            m_failures = 0;
            if (m_frame.isNull()) setState(false, true);
            else scheduleTick(kRestartAfterFailures, &LoopingGifPlayer::restartCodec, generation);
        } else if (m_frameIndex < m_frameCount) {
            scheduleTick(kSkipFrame, &LoopingGifPlayer::renderNextFrame, generation);
        } else {
            scheduleTick(kRestartAfterFailures, &LoopingGifPlayer::restartCodec, generation);
        }
        return;
    }
    // Read after the frame itself, this is the time that frame stays up; zero or less becomes 100
    // ms.
    const int declared = m_reader->nextImageDelay();
    const Millis delay = declared > 0 ? Millis(declared) : kDefaultFrameDelay;
    if (!m_box.isEmpty()) {
        const QSize kept = networkimage::decodedSize(image.size(), m_box);
        if (kept != image.size()) image = image.scaled(kept, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    m_frame = std::move(image);  // the previous frame is released here
    m_failures = 0;
    // The state signal goes out only when a flag changes, not at each frame.
    if (m_loading || m_error) setState(false, false);
    Q_EMIT frameChanged();
    ++m_frameIndex;
    if (m_frameCount <= 1) return;  // a still picture stays, no timer
    if (m_frameIndex < m_frameCount) scheduleTick(delay, &LoopingGifPlayer::renderNextFrame, generation);
    else scheduleTick(delay, &LoopingGifPlayer::restartCodec, generation);
}

void LoopingGifPlayer::scheduleTick(Millis delay, void (LoopingGifPlayer::*step)(quint64), quint64 generation) {
    m_tick = m_clock.startTimer(delay, false, this, [this, step, generation] {
        m_tick.reset();
        (this->*step)(generation);
    });
}

void LoopingGifPlayer::dispose(bool resetFlags) {
    // The order follows the pointers: the reader goes before its buffer, and the buffer before the
    // bytes it reads.
    m_tick.reset();
    m_reader.reset();
    m_buffer.reset();
    m_frame = QImage();
    m_bytes.clear();
    m_frameIndex = 0;
    m_frameCount = 0;
    if (resetFlags) {
        m_loading = true;
        m_error = false;
    }
}

void LoopingGifPlayer::setState(bool loading, bool error) {
    m_loading = loading;
    m_error = error;
    Q_EMIT stateChanged();
}

} // namespace vintorra

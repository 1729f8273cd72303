#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

class QBuffer;
class QImageReader;

namespace vintorra {

// Plays an animated picture from a local file in an endless loop, whatever loop count the file
// declares: one frame decoded at a time and shown for its own delay (100 ms when it declares none),
// and after the last frame the decoder is built afresh from the bytes kept in memory. Decoding is
// bounded: files above 32 MiB and pictures above 16 megapixels are refused, and the frame kept is
// reduced to the size that covers the box it is shown in. Every step carries the load it belongs
// to, so a new path or the end of the player drops what an older load produces.
class LoopingGifPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 4096LL * 4096;

    explicit LoopingGifPlayer(Clock &clock, QObject *parent = nullptr);
    ~LoopingGifPlayer() override;

    // Starts over with the file at `path` (read off the UI thread).
    void load(const QString &path);
    // The box the frame is shown in; an empty box keeps frames at their own size.
    void setBox(QSize box) { m_box = box; }

    const QImage &frame() const { return m_frame; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error; }
    bool hasTickPending() const { return m_tick != nullptr; }
    int frameCount() const { return m_frameCount; }

signals:
    void frameChanged();
    void stateChanged();

private:
    QCoro::Task<> loadAndStart(quint64 generation, QString path);
    void restartCodec(quint64 generation);
    void renderNextFrame(quint64 generation);
    void scheduleTick(Millis delay, void (LoopingGifPlayer::*step)(quint64), quint64 generation);
    void dispose(bool resetFlags);
    void setState(bool loading, bool error);

    Clock &m_clock;
    QSize m_box;
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QImageReader> m_reader;
    QImage m_frame;
    DeferredTimer m_tick;
    quint64 m_generation = 0;
    int m_frameIndex = 0;
    int m_frameCount = 0;
    int m_failures = 0;
    bool m_loading = true;
    bool m_error = false;
};

} // namespace vintorra

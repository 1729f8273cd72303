/*
 * Probes a sound file for its length and waveform, and prepares it for use by trimming it when a
 * real sub-range was chosen. Decoding and trimming are left to the AudioDecoder; this code chooses
 * the output path and checks the result. The last stamp used for a file name is kept between
 * calls, so output names stay distinct within one instance.
 */
#include "data/repositories/soundboard_audio_processing_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/clock.h"
#include "data/services/soundboard/audio_decoder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vintorra {

SoundboardAudioProcessingRepositoryImpl::SoundboardAudioProcessingRepositoryImpl(AudioDecoder &decoder, Clock &clock,
                                                                                 QString tempFolder)
    : m_decoder(decoder), m_clock(clock), m_tempFolder(std::move(tempFolder)) {}

QCoro::Task<SoundboardAudioInfo> SoundboardAudioProcessingRepositoryImpl::probeAudio(QString path, int waveformPoints) {
    SoundboardAudioInfo info;
    info.duration = std::chrono::milliseconds(co_await m_decoder.durationMs(path));
    // A file whose length is known is worth trimming even when its waveform cannot be drawn.
    try {
        info.waveform = co_await m_decoder.waveform(path, waveformPoints);
    } catch (const std::exception &) {
        info.waveform.clear();
    }
    co_return info;
}

QCoro::Task<PreparedSoundboardAudio> SoundboardAudioProcessingRepositoryImpl::prepareAudio(SoundboardAudioSource source) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // Without a range, or with one that covers the full duration, the source is handed back as it
    // is: no decoder call, no copy, and the original name, type and size.
    if (!source.range || !source.range->differsFromFull(source.duration))
        co_return PreparedSoundboardAudio{source.path, source.fileName, source.mimeType, source.sizeBytes};

    const QString output = trimmedOutputPath(source.fileName);
    const qint64 startMs = duration_cast<milliseconds>(source.range->start).count();
    const qint64 endMs = duration_cast<milliseconds>(source.range->end).count();
    const QString written = co_await m_decoder.trim(source.path, output, startMs, endMs);
    const QFileInfo file(written);
    // The path the decoder returns, not the one requested, is what gets checked, measured and
    // passed on.
    if (written.isEmpty() || !file.isFile()) throw UnknownApiException(QStringLiteral("Audio trim did not create output file"));
    co_return PreparedSoundboardAudio{written, baseName(source.fileName) + QStringLiteral(".m4a"), QStringLiteral("audio/mp4"),
                                      file.size()};
}

QString SoundboardAudioProcessingRepositoryImpl::trimmedOutputPath(const QString &fileName) {
    if (m_tempFolder.isEmpty() || !QDir().mkpath(m_tempFolder))
        throw std::runtime_error("the temporary folder is not available");
    // Two trims within one microsecond of the clock still get files of their own.
    const qint64 stamp = std::max(m_clock.now().toMSecsSinceEpoch() * 1000, m_lastStamp + 1);
    // The clock gives milliseconds, so the stamp is scaled by 1000 and raised when needed: two
    // calls at 5 ms yield 5000 and 5001. The stamp also keeps rising if the clock is set back.
    m_lastStamp = stamp;
    return m_tempFolder + QLatin1Char('/') + baseName(fileName) + QStringLiteral("_soundboard_") + QString::number(stamp) +
           QStringLiteral(".m4a");
}

QString SoundboardAudioProcessingRepositoryImpl::baseName(const QString &fileName) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9_-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString name = fileName.split(separators).constLast();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is not taken as the start of an extension, so ".mp3" is not cut down to
    // nothing and ends up as "mp3".
    if (dot > 0) name.truncate(dot);
    // "My Song (1).mp3" has become "My Song (1)" by now; this step makes it "My_Song_1_", and the
    // trimming of the ends leaves "My_Song_1".
    name.replace(disallowed, QStringLiteral("_"));
    // Collapsing runs first means that removing one character at each end is enough below.
    name.replace(underscores, QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('_'))) name.remove(0, 1);
    if (name.endsWith(QLatin1Char('_'))) name.chop(1);
    return name.isEmpty() ? QStringLiteral("sound") : name;
}

} // namespace vintorra

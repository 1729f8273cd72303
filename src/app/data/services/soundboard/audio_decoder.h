#pragma once

#include <QList>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The local audio decoder the sound editor relies on. Every operation works on plain local paths,
// runs away from the UI thread and fails with an error that is not a kind of ApiException.
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // The file's length in whole milliseconds.
    virtual QCoro::Task<qint64> durationMs(QString path) = 0;
    // `points` peak values of the file, normalised so that its loudest point is 1.
    virtual QCoro::Task<QList<double>> waveform(QString path, int points) = 0;
    // Writes [startMs, endMs) of the input to the output path; an output ending in ".m4a" is AAC in
    // the MPEG-4 container. Gives the path written.
    virtual QCoro::Task<QString> trim(QString inputPath, QString outputPath, qint64 startMs, qint64 endMs) = 0;
};

} // namespace vintorra

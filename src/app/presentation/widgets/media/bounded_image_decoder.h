#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace vintorra::imageviewer {

struct DecodeLimits {
    // The longer side of a decoded picture, whatever was asked.
    int maxLength = 2560;
    // A format that cannot decode at a reduced size (all but JPEG) is decoded whole first: up to
    // this many pixels (200 MB as 32-bit pixels); a larger one is refused instead of exhausting memory.
    qint64 maxWholePixels = 50'000'000;
};

// The size a picture of `source` pixels is shown at for a request of `requested` (a side of 0 or
// less left free, both free: the source): fitted inside the request, never enlarged, and at most
// `maxLength` on its longer side; at least 1 × 1.
QSize boundedSize(QSize source, QSize requested, int maxLength);

struct DecodedImage {
    QImage image;
    QString error;  // empty on success
    QSize sourceSize;
};

// Reads the still picture in `path` at `boundedSize` of its size and the request. Formats that can
// (JPEG) decode straight at the reduced size, so even a very large photo never exists whole in
// memory; the others are decoded whole within `limits.maxWholePixels` and then reduced. Any
// failure is an error text, never a throw. Runs on any thread.
DecodedImage decodeBounded(const QString &path, QSize requested, const DecodeLimits &limits = {});
// The same from an open device (a picture held in memory).
DecodedImage decodeBounded(QIODevice *device, QSize requested, const DecodeLimits &limits = {});

} // namespace vintorra::imageviewer

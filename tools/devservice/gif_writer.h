#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace vintorra::devservice {

// An endless animated GIF of equally sized frames, each shown `delayCs` hundredths of a second.
// Colours are mapped onto one fixed palette (a 6×6×6 cube); the picture data is stored without
// real compression (a clear code before the table would grow), which every decoder reads and which
// keeps this writer small. The devservice's catalogue pictures are tiny, so the size does not matter.
QByteArray writeAnimatedGif(const QList<QImage> &frames, int delayCs);

} // namespace vintorra::devservice

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vintorra::pickedpicture {

inline constexpr int kMaxPixels = 1024;

// A picked picture made ready for cropping: read, scaled to at most 1024 pixels a side, as PNG.
// Empty with `failure` set ("Не удалось выбрать изображение: …") when it cannot be read.
QByteArray fromBytes(const QByteArray &bytes, QString *failure);
QByteArray fromFile(const QUrl &file, QString *failure);

// A data address a view can show the picture from; empty for no picture.
QString dataUrl(const QByteArray &png);

} // namespace vintorra::pickedpicture

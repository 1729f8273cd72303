#pragma once

#include "domain/entities/message_parts.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace vintorra::attachmentrules {

// How a message's files are shown: which view each gets, the texts of the tiles and cards, and
// what the players may be given.

// The message's files by the view that shows them, each group in the message's order. A picture
// file ("image/…") whose file type says video is both in the grid and a video tile.
struct AttachmentGroups {
    QList<FileAttachment> images;  // MIME type "image/…"
    QList<FileAttachment> videos;
    QList<FileAttachment> audio;
    QList<FileAttachment> files;   // neither of the above
};
AttachmentGroups classify(const QList<FileAttachment> &attachments);

// A meme sent as a file: shown from its own address, never looked up in the file cache.
bool isLinkedMeme(const FileAttachment &attachment);
// "image/gif" (parameters, blanks and case aside) or a name ending in ".gif" in any case.
bool isGif(const FileAttachment &attachment);

enum class Kind { image, video, audio, file };
// The message menu's download entry for a view of that kind.
QString downloadLabel(Kind kind);

// The icon (Material Icons ligature) of a file card, by exact MIME type.
QString fileIconName(const QString &mimeType);

// The file card's line under the name: the upload state, the download's percentage once above
// zero, else the size.
QString fileStatusText(FileAttachmentStatus status, bool downloading, std::optional<double> progress, qint64 fileSize);

// The audio card's time line: "00:12 / 01:30" (the duration only once known) while its file is the
// shared player's, else the file's size.
QString audioTimeText(bool active, std::chrono::milliseconds position, std::chrono::milliseconds duration,
                      qint64 fileSize);
// The video player's "position / duration".
QString videoTimeText(std::chrono::milliseconds position, std::chrono::milliseconds duration);

// Seek bars count milliseconds: the maximum is the duration, 1 while it is unknown (below 1 ms);
// the value is the position inside it, 0 while the duration is unknown.
double seekMaximum(std::chrono::milliseconds duration);
double seekValue(std::chrono::milliseconds position, std::chrono::milliseconds duration);

// A video tile's width/height: the attachment's when both are at least 1, kept to 0.5 … 2.5,
// else 16:9; and its size inside a 320 × 320 box.
double videoAspectRatio(std::optional<qint64> width, std::optional<qint64> height);
QSizeF videoTileSize(std::optional<qint64> width, std::optional<qint64> height);

// The address a player or a download may be given: only http(s) with a host, since download
// addresses come from the service and meme addresses from other people. Empty when refused.
QUrl playableMediaUrl(const QString &address);

} // namespace vintorra::attachmentrules

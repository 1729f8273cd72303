#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace vintorra {

class AttachmentProvider;

// How files reach the composer's pending attachments: the file picker, a drop on the chat column and
// a picture pasted from the clipboard. Every path applies the current space's limits the same way
// (a size limit of 0 or less counts as not set, and 100 MiB is the cap), names files by a safe base
// name only, and tells the file's type by its first bytes, then its extension.
namespace attachmentintake {

struct Context {
    QString conversationId;
    std::optional<QString> spaceId;
    std::optional<qint64> maxFileSize;  // the space's chat file limit, as given
    std::optional<qint64> maxCount;     // the space's attachments per message
};

enum class Source { picker, drop };

// The size limit in force.
qint64 sizeCap(std::optional<qint64> maxFileSize);
// The cap in whole MiB, as the notices show it.
QString capInMiB(qint64 cap);
// The notice when no more attachments fit: by the limit (none, above 0, or 0).
QString limitNotice(std::optional<int> limit);
// The name a file joins under: the last part of its path (after "/" or "\"), made safe.
QString attachmentName(const QString &path);
// The pixel size of a picture file, read from its header; none when unreadable or empty.
std::optional<QSize> imageSize(const QString &path, const QString &mimeType);

// Adds the files in order while slots are free; answers the notices to show (limit reached, files
// too large: one per file from the picker, one for all from a drop). Folders and missing files are
// skipped silently.
QStringList addFiles(AttachmentProvider &provider, const Context &context, const QStringList &paths, Source source);

// Before a picker or the camera opens: applies the space's count limit and answers the notice when
// no slot is free (the dialog then stays shut), or none.
std::optional<QString> refusalBeforePicking(AttachmentProvider &provider, const Context &context);

// A picture of the clipboard (GIF, PNG, JPEG or WebP, first available), or none.
std::optional<QByteArray> clipboardPicture(const QMimeData *data);
// The local files the clipboard names (a copy in a file manager), in order.
QStringList clipboardFiles(const QMimeData *data);

// Writes the picture to a new file only this user can read, created exclusively in `folder`, and adds
// it as "paste_<ms>.<ext>"; the attachment removes the file when it is done with it. Answers the
// notices (limit, too large); bytes that are no picture are ignored.
QStringList addPastedPicture(AttachmentProvider &provider, const Context &context, const QByteArray &bytes,
                             const QDateTime &now, const QString &folder);
// A photo from the camera, kept and added the same way as "photo_<ms>.<ext>".
QStringList addCameraPhoto(AttachmentProvider &provider, const Context &context, const QByteArray &bytes, const QDateTime &now,
                           const QString &folder);

} // namespace attachmentintake

} // namespace vintorra

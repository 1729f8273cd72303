#pragma once

#include <QByteArray>
#include <QString>

namespace vintorra {

// What kind of file a file is, for the content type of its upload. What the bytes begin with
// decides where it is telling (pictures, PDF, common audio and video containers); the name's
// extension decides otherwise and refines containers shared by several kinds (Ogg, ZIP, RIFF).

// How many leading bytes the signature checks read.
inline constexpr qsizetype kMimeSignatureBytes = 64;

// Lower-case MIME type by signature, empty when the bytes tell nothing.
QString mimeTypeFromSignature(const QByteArray &head, const QString &fileName = {});
// Lower-case MIME type by the name's extension (any case), empty when unknown.
QString mimeTypeFromExtension(const QString &fileName);
// Signature first, then extension, else "application/octet-stream".
QString mimeTypeOf(const QString &fileName, const QByteArray &head);
// The same for a file on disk, reading only its first bytes; `name` (default: the path's) gives the
// extension.
QString mimeTypeOfFile(const QString &path, const QString &name = {});

} // namespace vintorra

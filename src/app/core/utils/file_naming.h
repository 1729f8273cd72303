#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Naming of files saved for the user. Names often come from other people (attachment names, meme
// titles), so they are made safe before they meet a folder.

// A name that stays a plain file in any folder on Windows and here: without invisible format
// characters (`withoutInvisibleFormatting`), only the last path component (after "/" or "\"), without the characters Windows forbids (<>:"/\|?* and control characters),
// without trailing dots and spaces, reserved device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// also with an extension) prefixed with "_", at most 200 UTF-16 units keeping the extension;
// "file" when nothing usable is left.
QString safeFileName(const QString &name);

// The path to save `name` under in `folder`: the safe name when free, else the first free
// "<base>_(n)<ext>" (report.pdf, report_(1).pdf, report_(2).pdf, …). Creates nothing. A dangling
// link counts as taken. Throws std::runtime_error if the result would not lie inside the folder.
QCoro::Task<QString> resolveTargetFile(QString folder, QString name);

// ".gif", ".png", ".webp" or ".jpg" for those image types (parameters after ";" ignored), else ".png".
QString imageExtensionFromMime(const QString &mimeType);
// Keeps a name that already ends in an image extension (".gif", ".png", ".jpg", ".jpeg", ".webp",
// ".bmp", ".svg", any case, not as the name's first character); otherwise appends the MIME type's.
QString ensureImageExtension(const QString &name, const QString &mimeType);
// The title as a safe base name (`safeFileName`; "meme" when blank) with an image extension ensured.
QString memeFileName(const QString &title, const QString &mimeType);

} // namespace vintorra

#pragma once

#include <QByteArrayView>
#include <QString>

namespace vintorra {

// What one log line may hold. A frame or a payload never reaches a log whole: a hostile or broken
// service could otherwise put megabytes into the console and the log file with a single frame.
namespace logbounds {
// A frame or payload shown in a line is masked first and then cut to this many characters: every
// server event and the opening of any reply fit, a catch-up page does not need to.
inline constexpr qsizetype kMaxExcerptChars = 2000;
// Any line longer than this is cut by the logger and the file sink (16 Ki characters), so the log
// file keeps its size bound whatever a caller hands it.
inline constexpr qsizetype kMaxLineChars = 16 * 1024;
} // namespace logbounds

// `text` when it has at most `maxChars` characters; else its first `maxChars` characters (never half
// of a surrogate pair) followed by " …[cut, N characters in all]".
QString cutForLog(const QString &text, qsizetype maxChars);

// The same for UTF-8 text, cut before it is decoded: only the kept bytes are turned into a string,
// and never in the middle of a character. The count in the marker is in bytes.
QString cutUtf8ForLog(QByteArrayView utf8, qsizetype maxBytes);

} // namespace vintorra

#include "core/logging/log_text.h"

namespace vintorra {

namespace {

QString cutMarker(qsizetype total, const char *unit) {
    return QStringLiteral(" …[cut, %1 %2 in all]").arg(total).arg(QLatin1StringView(unit));
}

} // namespace

QString cutForLog(const QString &text, qsizetype maxChars) {
    if (text.size() <= maxChars) return text;
    qsizetype keep = std::max<qsizetype>(maxChars, 0);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    return text.first(keep) + cutMarker(text.size(), "characters");
}

QString cutUtf8ForLog(QByteArrayView utf8, qsizetype maxBytes) {
    if (utf8.size() <= maxBytes) return QString::fromUtf8(utf8);
    qsizetype keep = std::max<qsizetype>(maxBytes, 0);
    // Back off over continuation bytes (10xxxxxx) to the start of the character the cut falls in.
    while (keep > 0 && (static_cast<unsigned char>(utf8.at(keep)) & 0xC0) == 0x80) --keep;
    return QString::fromUtf8(utf8.first(keep)) + cutMarker(utf8.size(), "bytes");
}

} // namespace vintorra

/*
 * Strips invisible format characters from a name, working on whole code points and handing the
 * text back unchanged when it holds none.
 */
#include "core/utils/visible_text.h"

#include <QList>

#include <algorithm>

namespace vintorra {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

bool isInvisibleFormatting(char32_t c) {
    return QChar::category(c) == QChar::Other_Format && c != kZeroWidthNonJoiner && c != kZeroWidthJoiner;
}

} // namespace

QString withoutInvisibleFormatting(const QString &text) {
    // Some format characters, such as the tags, lie above U+FFFF; in UTF-16 each would be two
    // surrogates, neither of them in category Cf.
    QList<uint> points = text.toUcs4();
    const auto kept = std::remove_if(points.begin(), points.end(), [](uint c) { return isInvisibleFormatting(char32_t(c)); });
    // Most names hold none: they come back as they are.
    if (kept == points.end()) return text;
    points.erase(kept, points.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

} // namespace vintorra

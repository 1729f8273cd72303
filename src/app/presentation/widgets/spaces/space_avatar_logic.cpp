/*
 * Works out what a space's avatar shows: a colour hashed from a seed, an initial taken from a
 * name, and a picture address and pixel count for a display size. Nothing is stored, so the same
 * seed and theme give the same colour in each run. The QML forms first turn absent values into
 * empty optionals, then call the static functions.
 */
#include "presentation/widgets/spaces/space_avatar_logic.h"

#include <array>
#include <cmath>

namespace vintorra {

namespace {

// Both tables are indexed by the same hash, so a space keeps its position when the theme changes;
// reordering entries would recolour spaces.
constexpr std::array<QRgb, 8> kDark = {0xFF42A5F5, 0xFF9575CD, 0xFF26A69A, 0xFFFF9800,
                                       0xFFEC407A, 0xFF66BB6A, 0xFFAB47BC, 0xFF29B6F6};
constexpr std::array<QRgb, 8> kLight = {0xFF1976D2, 0xFF5E35B1, 0xFF00897B, 0xFFEF6C00,
                                        0xFFD81B60, 0xFF388E3C, 0xFF7B1FA2, 0xFF0277BD};

std::optional<QString> given(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

} // namespace

QString SpaceAvatarLogic::seed(const std::optional<QString> &spaceId, const std::optional<QString> &name,
                               const std::optional<QString> &spaceName) {
    // A value that is present but empty still wins over the later ones: an empty id gives an empty
    // seed, and with it the fixed colour.
    if (spaceId) return *spaceId;
    if (name) return *name;
    return spaceName.value_or(QString());
}

QColor SpaceAvatarLogic::colorForSeed(const QString &seed, bool dark) {
    if (seed.isEmpty()) return QColor(0x19, 0x76, 0xD2);
    quint32 hash = 2166136261u;
    // The product has to wrap at 32 bits. Whole UTF-16 units are mixed in, so outside ASCII the
    // result differs from FNV-1a over UTF-8 bytes.
    for (const QChar unit : seed) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return QColor::fromRgba((dark ? kDark : kLight)[hash % 8]);
}

QString SpaceAvatarLogic::initial(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    const bool pair = trimmed.size() > 1 && trimmed.at(0).isHighSurrogate() && trimmed.at(1).isLowSurrogate();
    // Upper-casing comes after the cut and may lengthen the text: "ß" becomes "SS".
    return trimmed.left(pair ? 2 : 1).toUpper();
}

QString SpaceAvatarLogic::resolveUrl(const QString &imageUrl, const AvatarUrls &variants, const QString &avatarUrl,
                                     double size) {
    if (!imageUrl.isEmpty()) return imageUrl;
    const bool anyVariant = !variants.large.isEmpty() || !variants.medium.isEmpty() || !variants.small.isEmpty();
    if (anyVariant) {
        const QString &chosen = variants.forSize(size);
        // The variant for this size may be empty although another one is set; the space's own
        // address is then used.
        if (!chosen.isEmpty()) return chosen;
    }
    return avatarUrl;
}

int SpaceAvatarLogic::decodePixels(double size, double devicePixelRatio) {
    // A size of 37 at a ratio of 1.5 is 55.5, which gives 56 pixels.
    return static_cast<int>(std::lround(size * devicePixelRatio));
}

QString SpaceAvatarLogic::seedFor(const QVariant &spaceId, const QVariant &name, const QVariant &spaceName) const {
    return seed(given(spaceId), given(name), given(spaceName));
}

QString SpaceAvatarLogic::initialOf(const QVariant &name, const QVariant &spaceName) const {
    return initial(given(name).value_or(given(spaceName).value_or(QString())));
}

} // namespace vintorra

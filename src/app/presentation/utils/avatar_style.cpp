/*
 * Turns a seed, a name or a set of addresses into what an avatar shows, with no state kept between
 * calls. The same input therefore gives the same colour, initials or address in any view.
 */
#include "presentation/utils/avatar_style.h"

#include "domain/entities/avatar_urls.h"

#include <QStringList>

#include <array>

namespace vintorra {

namespace {
constexpr std::array<QRgb, 12> kDarkPalette = {0x6E8FD6, 0xD98970, 0x5FB39A, 0xC78BCE, 0x8A9DAE, 0xE0A96D,
                                               0x7FA7C2, 0xB4B869, 0x9D8ED1, 0xD682A3, 0x68B7C4, 0x8DB88E};
constexpr std::array<QRgb, 12> kLightPalette = {0x4A7FA8, 0xA8826A, 0x6B8A72, 0xB08860, 0x7D7AA8, 0xA87A8C,
                                                0x5F9A8F, 0xB09C5A, 0x8C8FA8, 0x9E7DA0, 0x6A9BB0, 0x8F7A5C};
} // namespace

QColor AvatarStyle::colorForSeed(const QString &seed, bool dark) {
    // The unsigned 32-bit product wraps on overflow, which the hash relies on.
    quint32 hash = 2166136261u;
    for (const QChar unit : seed) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    // Both palettes have 12 entries, so a seed keeps its index when the theme changes; resizing or
    // reordering them would recolour existing avatars.
    const auto &palette = dark ? kDarkPalette : kLightPalette;
    return QColor(palette[hash % palette.size()]);
}

QString AvatarStyle::initials(const QString &name) {
    const QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A name made only of spaces leaves no parts, so first() below would have nothing to read.
    if (parts.isEmpty()) return QStringLiteral("?");
    QString out = parts.first().left(1);
    // "Anna Maria Berg" gives "AB"; a single word gives one letter, not the same one twice.
    if (parts.size() > 1) out += parts.last().left(1);
    return out.toUpper();
}

QString AvatarStyle::pictureUrl(const QString &single, const QString &large, const QString &medium,
                                const QString &small, double size) {
    if (!large.isEmpty() || !medium.isEmpty() || !small.isEmpty()) {
        const AvatarUrls urls{large, medium, small};
        const QString &sized = urls.forSize(size);
        if (!sized.isEmpty()) return sized;
    }
    return single;
}

} // namespace vintorra

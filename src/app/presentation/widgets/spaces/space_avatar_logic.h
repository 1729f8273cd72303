#pragma once

#include "domain/entities/avatar_urls.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// The rules of a space's avatar: the seed that picks its colour, the colour, the initial, and the
// picture address for a display size. Pure functions, also offered to QML as a singleton.
class SpaceAvatarLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The space's id when a space is given, else the given name, else the space's name.
    static QString seed(const std::optional<QString> &spaceId, const std::optional<QString> &name,
                        const std::optional<QString> &spaceName);
    // FNV-1a over the seed's UTF-16 units picks one of eight colours; an empty seed is #1976D2.
    static QColor colorForSeed(const QString &seed, bool dark);
    // The first character of the trimmed text, upper-cased ("?" when nothing is left). A character
    // outside the basic plane is taken whole, never half of its surrogate pair.
    static QString initial(const QString &text);
    // The given address, else the variant for the size, else the space's own address; empty when none.
    static QString resolveUrl(const QString &imageUrl, const AvatarUrls &variants, const QString &avatarUrl, double size);
    // Pixels to decode a picture shown at `size` logical pixels (halves round away from zero).
    static int decodePixels(double size, double devicePixelRatio);

    // QML: absent values are undefined or null.
    Q_INVOKABLE QString seedFor(const QVariant &spaceId, const QVariant &name, const QVariant &spaceName) const;
    Q_INVOKABLE QColor color(const QString &seed, bool dark) const { return colorForSeed(seed, dark); }
    Q_INVOKABLE QString initialOf(const QVariant &name, const QVariant &spaceName) const;
    Q_INVOKABLE QString urlFor(const QString &imageUrl, const QString &large, const QString &medium, const QString &small,
                               const QString &avatarUrl, double size) const {
        return resolveUrl(imageUrl, AvatarUrls{large, medium, small}, avatarUrl, size);
    }
    Q_INVOKABLE int pixels(double size, double devicePixelRatio) const { return decodePixels(size, devicePixelRatio); }
};

} // namespace vintorra

#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace vintorra {

// The rules every avatar follows: the initials of a name, and the colour a stable id (or the name)
// chooses from the theme's palette, so a person keeps one colour everywhere.
class AvatarStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // 32-bit FNV-1a over the UTF-16 code units, then one of 12 opaque colours per brightness.
    static QColor colorForSeed(const QString &seed, bool dark);
    // First letters of the first and last words (split at single spaces, empty parts dropped),
    // upper-cased; "?" for a blank name.
    static QString initials(const QString &name);
    // The address an avatar of this diameter loads: the sized one when any sized address is set
    // and gives one, else the single address.
    static QString pictureUrl(const QString &single, const QString &large, const QString &medium, const QString &small,
                              double size);

    Q_INVOKABLE QColor seedColor(const QString &seed, bool dark) const { return colorForSeed(seed, dark); }
    Q_INVOKABLE QString initialsOf(const QString &name) const { return initials(name); }
    Q_INVOKABLE QString urlFor(const QString &single, const QString &large, const QString &medium,
                               const QString &small, double size) const {
        return pictureUrl(single, large, medium, small, size);
    }
};

} // namespace vintorra

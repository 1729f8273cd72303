/*
 * Gives each kind of catalog change its lower-case text name; the switch has no default, so
 * compilers can warn about an unhandled enumerator.
 */
#pragma once

#include <QString>

namespace vintorra {

// How a space's soundboard catalog changed.
enum class SoundboardCatalogChangeType { added, updated, deleted };

inline QString soundboardCatalogChangeTypeName(SoundboardCatalogChangeType type) {
    switch (type) {
    case SoundboardCatalogChangeType::added: return QStringLiteral("added");
    case SoundboardCatalogChangeType::updated: return QStringLiteral("updated");
    case SoundboardCatalogChangeType::deleted: return QStringLiteral("deleted");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

} // namespace vintorra

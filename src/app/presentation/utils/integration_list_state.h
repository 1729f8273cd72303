#pragma once

#include <QString>

namespace vintorra::integrationlist {

// Which of its four states an integration list shows. A failure hides the list only when there is
// no list to show: a failed change (or a failed reload) over a loaded list leaves the entries in
// view, with the error above them, so one refused deletion does not make every bot vanish.
inline QString stateOf(bool loading, bool hasError, bool hasEntries) {
    if (loading) return QStringLiteral("loading");
    if (!hasEntries) return hasError ? QStringLiteral("error") : QStringLiteral("empty");
    return QStringLiteral("list");
}

} // namespace vintorra::integrationlist

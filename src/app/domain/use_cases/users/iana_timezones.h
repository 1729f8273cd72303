#pragma once

#include <QString>
#include <QStringList>

namespace vintorra {

// The time-zone names a profile may carry: the zone names of the IANA database's zone.tab as of
// release 2021a (with "America/Godthab" in place of "America/Nuuk"), plus "Europe/Nicosia" and
// "UTC", 426 in all, in ascending order of their character codes. Names later releases renamed or
// merged keep their 2021a form, since the service accepts exactly this list.
class IanaTimezones {
public:
    static const QStringList &all();
    // Exact, case-sensitive membership; no trimming and no alias resolution.
    static bool isValid(const QString &name);
};

} // namespace vintorra

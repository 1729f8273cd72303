#pragma once

#include <QString>

namespace vintorra::updater {

// Dotted versions compared part by part as decimal numbers; a part that is not a number counts as
// 0 and a missing part as 0, so "1.2" equals "1.2.0", "1.10" > "1.9" and "2.0.0-beta" is "2.0.0".
// Negative, zero or positive like strcmp.
int compareSemVer(const QString &a, const QString &b);

// Whether the feed's build is newer than the installed one. Build numbers decide when both are
// at least 1 (a higher build wins even with a lower version text); otherwise the versions do.
bool isNewerVersion(const QString &installedVersion, const QString &installedBuild, const QString &feedVersion,
                    const QString &feedBuild);

} // namespace vintorra::updater

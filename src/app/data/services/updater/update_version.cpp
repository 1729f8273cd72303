/*
 * Decides whether an offered build is newer than the installed one, by build number when both
 * sides have a usable one and by dotted version otherwise. Text that cannot be parsed becomes 0
 * instead of an error.
 */
#include "data/services/updater/update_version.h"

#include <QStringList>

#include <algorithm>

namespace vintorra::updater {

namespace {

qint64 numberOrZero(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int compareSemVer(const QString &a, const QString &b) {
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const auto length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 l = i < left.size() ? numberOrZero(left[i]) : 0;
        // The shorter version is padded with zeros: for "1.2" against "1.2.1" the third parts are
        // 0 and 1, so the result is -1.
        const qint64 r = i < right.size() ? numberOrZero(right[i]) : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion(const QString &installedVersion, const QString &installedBuild, const QString &feedVersion,
                    const QString &feedBuild) {
    const qint64 installed = numberOrZero(installedBuild);
    const qint64 offered = numberOrZero(feedBuild);
    // Builds 41 and 42 give true, equal builds false. An empty or unreadable build number is 0 and
    // leaves the choice to the versions.
    if (installed >= 1 && offered >= 1) return installed < offered;
    return compareSemVer(feedVersion, installedVersion) > 0;
}

} // namespace vintorra::updater

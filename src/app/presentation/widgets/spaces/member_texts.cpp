/*
 * Makes the Russian texts for a space's members: counts, local times, app bar lines and the search
 * hint, and sorts members for mentions. The functions keep no state. The app bar functions take a
 * count text that is already built and set it beside the space's name and description; a space
 * whose name is unset gets a general title or an empty text.
 */
#include "presentation/widgets/spaces/member_texts.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace vintorra::membertexts {

QString plural(qint64 n, const QString &one, const QString &few, const QString &many) {
    // The last digit picks the form, except for 11–14, which the last two digits catch: 21 gives
    // `one`, while 112 ends in 2 but has 12 as its last two digits, so it gives `many`.
    const qint64 last = std::abs(n) % 10;
    const qint64 lastTwo = std::abs(n) % 100;
    if (last == 1 && lastTwo != 11) return one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return few;
    return many;
}

QString membersCount(qint64 n) {
    return QString::number(n) + QLatin1Char(' ') +
           plural(n, QStringLiteral("участник"), QStringLiteral("участника"), QStringLiteral("участников"));
}

QString membersCountText(qint64 n, bool hasMore) {
    // The form after the plus is fixed, so 21 with more pages reads "21+ участников", not "21+
    // участник".
    return hasMore ? QString::number(n) + QStringLiteral("+ участников") : membersCount(n);
}

QString badgeCount(qint64 n) {
    if (n <= 0) return {};
    return n >= 100 ? QStringLiteral("99+") : QString::number(n);
}

QString localTime(const QString &timezone, const QDateTime &now) {
    if (timezone.trimmed().isEmpty()) return QStringLiteral("—");
    const QTimeZone zone(timezone.trimmed().toUtf8());
    if (!zone.isValid()) return QStringLiteral("—");
    return now.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

QString appBarTitle(const SpaceTitle &space) {
    const QString name = space.name.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Участники") : name;
}

QString appBarSubtitle(const SpaceTitle &space, const QString &countText) {
    if (!space.name) return {};
    // A name that is set but blank still gets a subtitle here, while appBarTitle replaces it with
    // the general word.
    QStringList parts{QStringLiteral("Участники"), countText};
    if (!space.description.trimmed().isEmpty()) parts.append(space.description.trimmed());
    return parts.join(QStringLiteral(" · "));
}

QString appBarTooltip(const SpaceTitle &space, const QString &countText) {
    if (!space.name) return {};
    QStringList parts{*space.name, countText};
    if (!space.description.trimmed().isEmpty()) parts.append(space.description.trimmed());
    return parts.join(QLatin1Char('\n'));
}

QString appBarSemanticLabel(const SpaceTitle &space, const QString &countText) {
    if (!space.name) return QStringLiteral("Участники");
    return *space.name + QStringLiteral(". Участники. ") + countText;
}

QString searchHint(const QString &search) {
    // Only a single character brings the hint; an empty or blank field stays without one.
    return search.trimmed().size() == 1 ? QStringLiteral("Введите минимум 2 символа") : QString();
}

QList<SpaceMember> mentionSheetOrder(QList<SpaceMember> members, const std::function<bool(const QString &)> &isOnline) {
    // Members with the same presence and the same lower-case name keep their incoming order.
    // isOnline is asked again in each comparison, so its answers must not change during the sort.
    std::stable_sort(members.begin(), members.end(), [&](const SpaceMember &a, const SpaceMember &b) {
        const bool aOnline = isOnline(a.userId);
        const bool bOnline = isOnline(b.userId);
        if (aOnline != bOnline) return aOnline;
        return a.displayName().toLower() < b.displayName().toLower();
    });
    return members;
}

} // namespace vintorra::membertexts

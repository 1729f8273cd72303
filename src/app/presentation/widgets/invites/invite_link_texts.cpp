/*
 * Turns invite link fields into the short Russian texts that the link list shows, and reads whole
 * numbers typed into the link form. The functions keep no state: each result depends on the
 * arguments and, for dates, on the local time zone. An absent use limit and a limit of 0 are
 * treated alike throughout.
 */
#include "presentation/widgets/invites/invite_link_texts.h"

namespace vintorra::invitelinks {

namespace {

// Picks the Russian plural form from the last digits, where 11 to 14 are exceptions: 21 ends in 1
// and takes `one`, 22 takes `few`, but 11 and 12 take `many`. The words bring their own leading
// space.
QString ruPlural(qint64 n, const char *one, const char *few, const char *many) {
    const qint64 mod10 = n % 10;
    const qint64 mod100 = n % 100;
    if (mod10 == 1 && mod100 != 11) return QString::number(n) + QString::fromUtf8(one);
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return QString::number(n) + QString::fromUtf8(few);
    return QString::number(n) + QString::fromUtf8(many);
}

QString dayText(const QDateTime &time) { return time.toLocalTime().toString(QStringLiteral("dd.MM")); }
QString dayTimeText(const QDateTime &time) { return time.toLocalTime().toString(QStringLiteral("dd.MM, HH:mm")); }

} // namespace

StatusLook statusLook(const QString &status) {
    if (status == QLatin1StringView("active")) return {QStringLiteral("Активна"), QStringLiteral("accent")};
    if (status == QLatin1StringView("revoked")) return {QStringLiteral("Отозвана"), QStringLiteral("warning")};
    if (status == QLatin1StringView("expired")) return {QStringLiteral("Истекла"), QStringLiteral("muted")};
    if (status == QLatin1StringView("disabled")) return {QStringLiteral("Выключена"), QStringLiteral("muted")};
    if (status == QLatin1StringView("exhausted")) return {QStringLiteral("Лимит исчерпан"), QStringLiteral("muted")};
    return {status, QStringLiteral("accent")};
}

QString tagCountText(qint64 count) {
    if (count == 0) return QStringLiteral("Без тегов");
    return ruPlural(count, " тег", " тега", " тегов");
}

QString rulesSummary(const SpaceInviteLink &link) {
    return (link.requireApproval ? QStringLiteral("По заявке") : QStringLiteral("Сразу")) + QStringLiteral(" · ") +
           tagCountText(link.tagIds.size());
}

QString linkLabel(const SpaceInviteLink &link) {
    const QString label = link.label.value_or(QString()).trimmed();
    // Trimming comes first, so a label of spaces alone also counts as missing.
    return label.isEmpty() ? QStringLiteral("Без названия") : label;
}

QString activityText(const SpaceInviteLink &link) {
    // The last use hides the creation date; the final text is left for links with neither date.
    if (link.lastUsedAt) return QStringLiteral("Использовали ") + dayTimeText(*link.lastUsedAt);
    if (link.createdAt) return QStringLiteral("Создана ") + dayText(*link.createdAt);
    return QStringLiteral("Ещё не использовали");
}

QString usesText(const SpaceInviteLink &link) {
    if (link.maxUses && *link.maxUses != 0) return QString::number(link.usesCount) + QStringLiteral(" / ") + QString::number(*link.maxUses);
    if (link.usesCount == 0) return QStringLiteral("0 использований");
    return QString::number(link.usesCount) + QStringLiteral(" / ∞");
}

QString expiresText(const SpaceInviteLink &link, const QDateTime &now) {
    if (!link.expiresAt) return QStringLiteral("Без срока");
    // The comparison is strict, so a link expiring exactly at `now` still reads as "До". It looks
    // at the date alone, not at the status.
    if (*link.expiresAt < now) return QStringLiteral("Истекла ") + dayText(*link.expiresAt);
    return QStringLiteral("До ") + dayTimeText(*link.expiresAt);
}

bool isUnrestrictedDirectLink(const SpaceInviteLink &link) {
    // The presence of an expiry date is enough to return false, whether or not it has passed.
    return link.isActive() && !link.requireApproval && (!link.maxUses || *link.maxUses == 0) && !link.expiresAt;
}

qint64 wholeNumberOr(const QString &text) {
    bool ok = false;
    // Parsing " 25 " gives 25, while "2.5", an empty text or a number beyond 64 bits gives -1. A
    // typed "-3" stays -3, so callers must test for any negative value, not just -1.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

} // namespace vintorra::invitelinks

/*
 * Builds the Russian texts of the guest sheets from plain values, with no state of its own. The
 * list row and the invitation share one date helper, and the summary and the use counter share one
 * limit for "unlimited", so these texts agree with each other.
 */
#include "presentation/widgets/calls/guest_sheet_texts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace vintorra {

namespace {

// From this number of uses upwards a link is shown as unlimited: 99 reads "99 раз", 100 reads "без
// лимита".
constexpr qint64 guestUnlimitedUses = 100;

// The time is moved to the user's zone before formatting, and month names are Russian whatever the
// system language is.
QString russianDate(const QDateTime &when, const QString &pattern) {
    return QLocale(QStringLiteral("ru")).toString(when.toLocalTime(), pattern);
}

} // namespace

QString guestInviteSettingsSummary(qint64 ttlMinutes, qint64 maxUses) {
    QString ttl;
    // Only these exact values get a short form: 1440 minutes are 24 hours, 10080 are 7 days and
    // 43200 are 30 days. Others stay in minutes, so 2880 gives "2880м".
    if (ttlMinutes == 1440) ttl = QStringLiteral("24ч");
    else if (ttlMinutes == 10080) ttl = QStringLiteral("7 дн.");
    else if (ttlMinutes == 43200) ttl = QStringLiteral("30 дн.");
    else ttl = QString::number(ttlMinutes) + QStringLiteral("м");
    const QString uses = maxUses < guestUnlimitedUses ? QString::number(maxUses) + QStringLiteral(" раз")
                                                      : QStringLiteral("без лимита");
    return ttl + QStringLiteral(" · ") + uses;
}

QString guestLinkUsesText(qint64 usesCount, qint64 maxUses) {
    return QString::number(usesCount) + QLatin1Char('/') +
           (maxUses < guestUnlimitedUses ? QString::number(maxUses) : QStringLiteral("∞"));
}

QString guestLinkRowText(const GuestInviteLinkEntity &link) {
    // A label that is set but empty is treated like a missing one.
    const QString label = link.label && !link.label->isEmpty() ? *link.label : QStringLiteral("Ссылка");
    return label + QStringLiteral(" · ") + guestLinkUsesText(link.usesCount, link.maxUses) + QStringLiteral(" · до ") +
           russianDate(link.expiresAt, QStringLiteral("d MMM"));
}

QString guestInvitationText(const GuestInviteLinkEntity &link, const std::optional<QString> &spaceName) {
    QStringList lines;
    if (link.label && !link.label->isEmpty()) lines << *link.label;
    // Tests only that a name is given; an empty name would still produce the line, with nothing
    // between the quotes.
    if (spaceName) lines << QStringLiteral("Вас приглашают на звонок в «") + *spaceName + QStringLiteral("».");
    lines << QStringLiteral("Перейдите по ссылке: ") + link.joinUrl;
    lines << QStringLiteral("Ссылка действительна до ") + russianDate(link.expiresAt, QStringLiteral("d MMM, HH:mm")) +
                 QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

QString guestInitials(const QString &displayName) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Splitting an empty string gives a list with one empty part, not an empty list, so the check
    // below looks at the first part as well.
    const QStringList parts = displayName.trimmed().split(blanks);
    if (parts.isEmpty() || parts.first().isEmpty()) return QStringLiteral("?");
    QString initials = parts.first().left(1);
    // Takes the last word, not the second: "Aa Bb Cc" gives "AC", and a single word gives one
    // letter.
    if (parts.size() > 1) initials += parts.last().left(1);
    return initials.toUpper();
}

QString guestWaitTimeText(const QDateTime &requestedAt, const QDateTime &now) {
    const qint64 seconds = requestedAt.secsTo(now);
    // Also catches a request time later than now, for example through differing clocks, since the
    // difference is then negative.
    if (seconds < 60) return QStringLiteral("только что");
    // Whole units are cut, not rounded: 3599 seconds give 59 minutes and 7199 give 1 hour. Hours
    // are the largest unit, so 90000 seconds read "25 ч назад".
    if (seconds < 3600) return QString::number(seconds / 60) + QStringLiteral(" мин назад");
    return QString::number(seconds / 3600) + QStringLiteral(" ч назад");
}

} // namespace vintorra

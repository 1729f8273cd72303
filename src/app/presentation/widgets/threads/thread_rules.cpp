/*
 * Works out what the thread views show from the arguments alone, keeping no state: the title by
 * order of preference, the count and age labels, the news mark and the outcome of a rename. The
 * current time and the user's id are passed in, so equal arguments give equal labels.
 */
#include "presentation/widgets/threads/thread_rules.h"

#include "presentation/screens/main_screen_layout.h"

namespace vintorra::threadrules {

QString resolveTitle(const PinnedThreadMap &pinned, const QString &threadId, const std::optional<QString> &rootTitle) {
    for (auto it = pinned.constBegin(); it != pinned.constEnd(); ++it) {
        for (const ThreadInfo &thread : it.value()) {
            if (thread.threadId != threadId) continue;
            // An entry without a title ends the search in its own conversation only; a later
            // conversation of the map may still supply one.
            if (!thread.title.isEmpty()) return thread.title;
            break;  // only the first entry of each conversation counts
        }
    }
    if (rootTitle && !rootTitle->isEmpty()) return *rootTitle;
    return QStringLiteral("Тред");
}

bool opensBeside(double windowWidth) { return mainlayout::showsRightPanel(windowWidth, true); }

QString replyCountLabel(qint64 n) {
    if (n >= 100) return QStringLiteral("100+ ответов");
    const qint64 ones = n % 10;
    const qint64 tens = n % 100;
    // Russian picks the word by the last digit, except for 11 to 14. So 21 gives "21 ответ" and 22
    // gives "22 ответа", while 11 and 12 fail both tests and give "11 ответов" and "12 ответов".
    if (ones == 1 && tens != 11) return QString::number(n) + QStringLiteral(" ответ");
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return QString::number(n) + QStringLiteral(" ответа");
    return QString::number(n) + QStringLiteral(" ответов");
}

std::optional<QString> relativeTimeLabel(const std::optional<QDateTime> &updatedAt, const QDateTime &now) {
    if (!updatedAt || !updatedAt->isValid()) return std::nullopt;
    const qint64 seconds = updatedAt->secsTo(now);
    if (seconds < 60) return QStringLiteral("только что");
    // Each division rounds down: 7199 seconds make 119 minutes, then 1 hour, shown as "1ч назад".
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("м назад");
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QStringLiteral("ч назад");
    const qint64 days = hours / 24;
    if (days < 7) return QString::number(days) + QStringLiteral("д назад");
    return std::nullopt;
}

bool hasNews(const ThreadInfo &thread, const std::optional<QString> &myUserId) {
    // The read mark is an index, hence the + 1: with 5 replies, a mark of 4 leaves nothing new (5
    // > 5 fails), a mark of 3 leaves one.
    const bool unread = thread.unreadCount > 0 || thread.replyCount > thread.lastReadIndex + 1;
    return unread && thread.lastAuthorId != myUserId;
}

QString newRepliesLabel(const ThreadInfo &thread, const std::optional<QString> &myUserId) {
    if (!hasNews(thread, myUserId) || thread.unreadCount <= 0) return {};
    return QString::number(thread.unreadCount) + QStringLiteral(" новых");
}

std::optional<QString> renamedTitle(const QString &typed, const QString &current) {
    const QString title = typed.trimmed();
    if (title.isEmpty() || title == current) return std::nullopt;
    return title;
}

} // namespace vintorra::threadrules

#pragma once

#include "domain/entities/thread_info.h"
#include "presentation/providers/conversations/thread_sidebar_controller.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra {

// The rules of the thread views: the title a thread shows, where it opens, the summary strip under
// a message and the rename dialog's outcome.
namespace threadrules {

// The first pinned entry of the thread with a title, else the root message's thread title, else "Тред".
QString resolveTitle(const PinnedThreadMap &pinned, const QString &threadId, const std::optional<QString> &rootTitle);

// A thread opens beside the chat when the window leaves the side panel its room (from 945 wide:
// 240 of conversations, 5 of divider and handle, 400 of messages and 300 of thread), else as a page.
bool opensBeside(double windowWidth);

// "1 ответ", "3 ответа", "5 ответов", … "100+ ответов".
QString replyCountLabel(qint64 replies);
// How long ago the thread changed: "только что", "5м назад", "3ч назад", "2д назад"; none without
// a time or from 7 days on. A time ahead of `now` reads "только что".
std::optional<QString> relativeTimeLabel(const std::optional<QDateTime> &updatedAt, const QDateTime &now);
// Something new for the signed-in user: unread replies, or replies past the read mark, unless the
// user wrote the last one.
bool hasNews(const ThreadInfo &thread, const std::optional<QString> &myUserId);
// The new-replies part ("· 3 новых"), shown only with news and an unread count.
QString newRepliesLabel(const ThreadInfo &thread, const std::optional<QString> &myUserId);

// The rename dialog's title to send: the trimmed text, none when blank or unchanged.
std::optional<QString> renamedTitle(const QString &typed, const QString &current);

} // namespace threadrules

} // namespace vintorra

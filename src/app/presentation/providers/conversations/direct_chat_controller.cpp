/*
 * Carries a direct chat from its pending form to the created one without losing or doubling its
 * row. A pending id is the prefix followed by the peer's user id, so the peer can be read back
 * from the id alone. openFromMember adds the pending row, applyCreatedConversation later swaps it
 * for the created chat, and mergeLoadedDirectChats keeps such rows when a fresh list replaces the
 * old one.
 */
#include "presentation/providers/conversations/direct_chat_controller.h"

#include <QSet>

namespace vintorra {

namespace {

QString pendingIdOf(const QString &userId) { return DirectChat::kPendingPrefix + userId; }

} // namespace

QList<DirectChat> DirectChatController::mergeLoadedDirectChats(const QList<DirectChat> &old, const QList<DirectChat> &loaded,
                                                               const QSet<QString> &createdHere) {
    QList<DirectChat> out = loaded;
    QSet<QString> loadedPeers, loadedIds;
    for (const DirectChat &chat : loaded) {
        loadedPeers.insert(chat.peerId());
        loadedIds.insert(chat.id);
    }
    for (const DirectChat &chat : old) {
        // A pending chat with peer u7 is dropped as soon as the load has a chat with u7, in
        // whichever space. A real chat missing from the load is kept only if its id is in
        // createdHere; otherwise it is taken as gone.
        if (chat.isPending() ? !loadedPeers.contains(chat.id.mid(DirectChat::kPendingPrefix.size()))
                             : createdHere.contains(chat.id) && !loadedIds.contains(chat.id))
            out.append(chat);
    }
    return out;
}

// The first pass wants the right space and accepts a pending chat, the second wants a real chat
// and accepts any space. With a pending chat in space A and a real one in B, asking for A finds
// the pending one and asking for C finds the real one.
qsizetype DirectChatController::findExistingIndex(const RecordList<DirectChat> &chats, const QString &userId,
                                                  const QString &spaceId) {
    for (qsizetype i = 0; i < chats.size(); ++i)
        if (chats.at(i).peerId() == userId && chats.at(i).spaceId == spaceId) return i;
    for (qsizetype i = 0; i < chats.size(); ++i)
        if (chats.at(i).peerId() == userId && !chats.at(i).isPending()) return i;
    return -1;
}

DirectChat DirectChatController::pendingDirectChat(const QString &userId, const QString &displayName,
                                                   const QString &avatarUrl, const QString &spaceId) {
    DirectChat chat;
    chat.id = pendingIdOf(userId);
    chat.spaceId = spaceId;
    chat.companion.id = userId;
    chat.companion.nickname = displayName;
    chat.companion.avatarUrl = avatarUrl;
    chat.companion.memberType = QStringLiteral("user");
    return chat;
}

// Uses the same id as the row from pendingDirectChat, which is how applyCreatedConversation later
// ties the selection to that row.
Conversation DirectChatController::pendingConversation(const QString &userId, const QString &displayName,
                                                       const QString &spaceId, const QDateTime &now) {
    Conversation c;
    c.id = pendingIdOf(userId);
    c.spaceId = spaceId;
    c.name = displayName;
    c.type = ConversationType::chat;
    c.isPublic = false;
    c.isDirect = true;
    c.createdAt = now;
    return c;
}

DirectChatOpenResult DirectChatController::openFromMember(RecordList<DirectChat> &chats, const QString &avatarUrl,
                                                          const QString &userId, const QString &displayName,
                                                          const QString &spaceId, const QDateTime &now) {
    if (const qsizetype existing = findExistingIndex(chats, userId, spaceId); existing >= 0)
        return {chats.at(existing).toConversation(now), chats.at(existing).id};
    // The pending id does not contain the space, so a pending chat made for another space has the
    // same id. This check keeps two rows from sharing one id.
    if (!chats.contains(pendingIdOf(userId))) chats.append(pendingDirectChat(userId, displayName, avatarUrl, spaceId));
    return {pendingConversation(userId, displayName, spaceId, now), std::nullopt};
}

qsizetype DirectChatController::findRealByPeer(const RecordList<DirectChat> &chats, const QString &peerUserId,
                                               const QString &spaceId) {
    for (qsizetype i = 0; i < chats.size(); ++i) {
        const DirectChat &chat = chats.at(i);
        if (chat.peerId() == peerUserId && chat.spaceId == spaceId && !chat.isPending()) return i;
    }
    return -1;
}

std::optional<Conversation> DirectChatController::applyCreatedConversation(const Conversation &created,
                                                                           RecordList<DirectChat> &chats, QString peerName,
                                                                           QString peerUserId,
                                                                           const std::optional<Conversation> &selected,
                                                                           const QString &spaceId) {
    // A selected pending chat decides who the peer is and overrides the name and id passed in,
    // which are used only when something else or nothing is selected.
    if (selected && selected->id.startsWith(DirectChat::kPendingPrefix)) {
        peerUserId = selected->id.mid(DirectChat::kPendingPrefix.size());
        peerName = selected->name;
    }
    const QString pendingId = pendingIdOf(peerUserId);
    std::optional<QString> avatar;
    // The avatar has to be read before the next step removes the pending row; without such a row
    // it stays empty.
    if (const qsizetype pending = chats.indexOf(pendingId); pending >= 0) avatar = chats.at(pending).companion.avatarUrl;
    chats.removeIf([&](const DirectChat &chat) { return chat.id == pendingId; });

    // The created chat may already be in the list, and appending it again would give two rows with
    // the same id.
    if (!chats.contains(created.id)) {
        DirectChat chat;
        chat.id = created.id;
        chat.spaceId = spaceId;
        chat.companion.id = peerUserId;
        chat.companion.nickname = peerName;
        chat.companion.avatarUrl = avatar;
        chats.append(chat);
    }
    // After the override above, this is true exactly when a pending chat was selected. A real or
    // empty selection goes back unchanged, so creating a chat does not pull the user away from
    // another conversation.
    if (selected && selected->id == pendingId) return created;
    return selected;
}

} // namespace vintorra

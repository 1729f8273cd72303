/*
 * Every tap handler takes the same path: the guest sheet gets the first say, then the tapped id is
 * resolved to profile data, then that data goes to the profile holder and the window width picks
 * the surface. The handlers differ in the fallback data they build from what the tap carried. The
 * returned Shown tells the caller which surface applies. Writing and calling start from profile
 * data instead, look up the current space when the action runs, and hand over to the chat and call
 * interfaces.
 */
#include "presentation/widgets/profile/member_profile_opener.h"

#include "presentation/providers/member_profile_provider.h"
#include "presentation/widgets/profile/member_profile_actions.h"

#include <QPointer>

namespace vintorra {

namespace {

// Looks only at the prefix, so it needs no call engine: "g_42" counts as a guest, "G_42" does not.
bool isGuestId(const QString &userId) { return userId.startsWith(QLatin1String("g_")); }

QString nonEmpty(const std::optional<QString> &text) { return text.value_or(QString()); }

} // namespace

MemberProfileOpener::MemberProfileOpener(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

// False without a user source, without a signed-in user and for an empty id, so an unidentified
// person is never taken for oneself.
bool MemberProfileOpener::isSelf(const QString &userId) const {
    const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
    return user && !userId.isEmpty() && user->userId == userId;
}

// A true answer means the sheet has already been shown, so callers must return at once. Without
// call actions the answer is false and the tap goes on to an ordinary profile.
bool MemberProfileOpener::isGuestShown(const QString &userId, const QString &displayName) {
    return m_deps.calls && m_deps.calls->tryShowGuestParticipantSheet(userId, displayName);
}

// fromTap runs before this returns and only when both lookups fail, which is why the callers'
// lambdas may capture their arguments by reference.
MemberProfileData MemberProfileOpener::resolve(const QString &userId,
                                               const std::function<MemberProfileData()> &fromTap) const {
    if (m_deps.loadedMember) {
        if (auto member = m_deps.loadedMember(userId)) return *member;
    }
    // The dereference relies on isSelf having just got a user from the same function.
    if (isSelf(userId)) return MemberProfileData::fromUser(*m_deps.currentUser());
    return fromTap();
}

MemberProfileOpener::Shown MemberProfileOpener::open(const MemberProfileData &data, double windowWidth) {
    m_deps.profiles.openProfile(data, m_deps.currentSpaceId ? m_deps.currentSpaceId() : std::nullopt);
    // With the 645 pixels of fixed columns taken off, 945 leaves exactly 300 and gives the right
    // panel; 944 leaves 299 and gives the bottom sheet.
    return canShowRightPanel(windowWidth) ? Shown::rightPanel : Shown::bottomSheet;
}

MemberProfileOpener::Shown MemberProfileOpener::onUserProfileTap(const QString &userId, const QString &username,
                                                                 const QString &displayName, const QString &avatarUrl,
                                                                 double windowWidth) {
    if (isGuestShown(userId, displayName)) return Shown::guestSheet;
    const MemberProfileData data = resolve(userId, [&] {
        MemberProfileData tapped;
        tapped.userId = userId;
        tapped.displayName = displayName;
        tapped.username = username;
        // An empty address leaves the optional unset, so "no avatar" has one form.
        if (!avatarUrl.isEmpty()) tapped.avatarUrl = avatarUrl;
        return tapped;
    });
    return open(data, windowWidth);
}

MemberProfileData MemberProfileOpener::resolveProfileData(const Author &author) const {
    return resolve(author.userId, [&] {
        QStringList parts;
        for (const auto *part : {&author.firstName, &author.lastName}) {
            // Absent and empty parts are both skipped, so a lone last name gets no leading space;
            // with neither part the author's name stands in below.
            if (part->has_value() && !(*part)->isEmpty()) parts.append(**part);
        }
        const QString displayName = parts.isEmpty() ? author.name : parts.join(QLatin1Char(' '));
        return MemberProfileData::fromMessage(displayName, author.userId, author.name, author.avatarUrl,
                                              author.type == QLatin1String("bot"));
    });
}

MemberProfileOpener::Shown MemberProfileOpener::onAuthorTap(const Author &author, double windowWidth) {
    if (isGuestShown(author.userId, author.name)) return Shown::guestSheet;
    return open(resolveProfileData(author), windowWidth);
}

MemberProfileOpener::Shown MemberProfileOpener::onUserMentionTap(const QString &targetId, const QString &mentionDisplayName,
                                                                 double windowWidth) {
    // Comes before the guest test, so a mention without a target reaches neither the call screens
    // nor the profile holder.
    if (targetId.isEmpty()) return Shown::nothing;
    if (isGuestShown(targetId, mentionDisplayName)) return Shown::guestSheet;
    const MemberProfileData data = resolve(targetId, [&] {
        QString name = mentionDisplayName;
        // Removes the first "@" only: "@anna" becomes "anna". The mention brings no separate
        // username, so the result serves as both names.
        if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) name.remove(at, 1);
        MemberProfileData mentioned;
        mentioned.userId = targetId;
        mentioned.displayName = name;
        mentioned.username = name;
        return mentioned;
    });
    return open(data, windowWidth);
}

void MemberProfileOpener::performWriteMessage(const MemberProfileData &data) {
    if (isGuestId(data.userId) || !m_deps.chats) return;
    const QString spaceId = nonEmpty(m_deps.currentSpaceId ? m_deps.currentSpaceId() : std::nullopt);
    if (spaceId.isEmpty()) return;
    m_deps.chats->openDirectChatFromMember(nonEmpty(data.avatarUrl), data.userId, data.displayName, spaceId);
}

// The data is taken by value because the coroutine can be suspended at the question while the
// caller's object goes away.
QCoro::Task<> MemberProfileOpener::performCall(MemberProfileData data, bool switchConfirmed) {
    if (isGuestId(data.userId) || !m_deps.calls) co_return;
    QPointer<MemberProfileOpener> self(this);
    if (const auto activity = switchConfirmed ? std::optional<QString>() : m_deps.calls->currentMediaActivity()) {
        const bool switchOver = co_await m_deps.calls->confirmMediaSwitch(*activity);
        // The opener may have been destroyed while the question was open, so self is tested before
        // any member is touched again.
        if (!self || !switchOver) co_return;
    }
    // Read after the question, so the call belongs to the space selected at the answer, not at the
    // click.
    const QString spaceId = nonEmpty(m_deps.currentSpaceId ? m_deps.currentSpaceId() : std::nullopt);
    if (spaceId.isEmpty()) co_return;
    const auto conversationId = m_deps.chats ? m_deps.chats->findDmConversationId(data.userId, spaceId) : std::nullopt;
    // A known direct chat identifies the call by itself; otherwise the user id and the space id
    // take its place. startCall gets one form or the other, never both.
    if (conversationId) {
        m_deps.calls->startCall(conversationId, nonEmpty(data.avatarUrl), data.displayName, std::nullopt, std::nullopt);
    } else {
        m_deps.calls->startCall(std::nullopt, nonEmpty(data.avatarUrl), data.displayName, data.userId, spaceId);
    }
}

} // namespace vintorra

/*
 * Checks the input of the invite and join-request operations, where they take any, and forwards it
 * to one repository call. The checks run in order and stop at the first that fails, so the caller
 * gets that one message, built by refusedInvite. What passes goes to guardResult as a lambda
 * rather than a started task, which puts the repository call itself under the guard. The lambdas
 * capture by reference: parameters taken by value and locals stay alive in the suspended
 * coroutine's frame until the call is done.
 */
#include "domain/use_cases/invites/invite_use_cases.h"

#include "core/exceptions/use_case_guard.h"

#include <QRegularExpression>

namespace vintorra {

namespace {

// T cannot be deduced from the message, so callers name it; it must be the success type of their
// own Result. The text is decoded as UTF-8, which keeps non-ASCII messages intact.
template <typename T>
Result<T> refusedInvite(const char *message) {
    return Result<T>::failure(ValidationException(QString::fromUtf8(message)));
}

// One entry that is empty or only whitespace is enough: {"a", " "} gives true. An empty list gives
// false, so a caller that needs at least one entry must test for that itself. Entries are only
// inspected; " a " passes and keeps its blanks.
bool anyBlank(const QStringList &ids) {
    return std::any_of(ids.begin(), ids.end(), [](const QString &id) { return id.trimmed().isEmpty(); });
}

} // namespace

QCoro::Task<Result<QList<PendingInvitation>>> GetPendingInvitationsUseCase::execute() {
    co_return co_await guardResult<QList<PendingInvitation>>(QStringLiteral("Unexpected error loading pending invitations: "),
                                                             [&] { return m_repository.getPendingInvitations(); });
}

// The static pattern is built on the first call and reused afterwards. Only ASCII letters are
// accepted, and the domain must end in a dot and two or more letters, so an ending of ".io" passes
// while ".c" or a domain without a dot does not.
bool InviteMemberUseCase::isEmailAddress(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    return pattern.match(text).hasMatch();
}

QCoro::Task<Result<QString>> InviteMemberUseCase::execute(QString spaceId, QString email) {
    if (spaceId.isEmpty()) co_return refusedInvite<QString>("Space ID cannot be empty");
    // The pattern below would refuse an empty e-mail too; testing it first gives the user
    // "required" instead of "invalid".
    if (email.isEmpty()) co_return refusedInvite<QString>("Email is required");
    if (!isEmailAddress(email)) co_return refusedInvite<QString>("Invalid email address");
    co_return co_await guardResult<QString>(QStringLiteral("Unexpected error inviting member: "),
                                            [&] { return m_repository.inviteMember(spaceId, email); });
}

QCoro::Task<Result<QList<SpaceInviteLink>>> ListSpaceInviteLinksUseCase::execute(QString spaceId) {
    if (spaceId.isEmpty()) co_return refusedInvite<QList<SpaceInviteLink>>("Space ID cannot be empty");
    // The status filter and the limit are fixed here and no cursor is taken, so callers cannot
    // reach links beyond the limit through this use case.
    co_return co_await guardResult<QList<SpaceInviteLink>>(
        QStringLiteral("Unexpected error listing invite links: "),
        [&] { return m_repository.listInviteLinks(spaceId, QStringLiteral("all"), 500); });
}

QCoro::Task<Result<GenerateSpaceInviteLinkResult>> GenerateSpaceInviteLinkUseCase::execute(InviteLinkSettings settings) {
    using R = GenerateSpaceInviteLinkResult;
    if (settings.spaceId.isEmpty()) co_return refusedInvite<R>("Space ID cannot be empty");
    // Zero passes this check and the next one and reaches the repository as it is; only values
    // from -1 down are refused.
    if (settings.ttlMinutes < 0) co_return refusedInvite<R>("TTL cannot be negative");
    if (settings.maxUses < 0) co_return refusedInvite<R>("Max uses cannot be negative");
    // An empty tag list is accepted, since anyBlank finds nothing in it; a list with one blank
    // entry refuses the whole request.
    if (anyBlank(settings.tagIds)) co_return refusedInvite<R>("Tag IDs cannot be empty");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error generating invite link: "),
                                      [&] { return m_repository.generateInviteLink(settings); });
}

// A successful Result may still hold nullopt, so callers have to test the Result first and then
// the optional inside it.
QCoro::Task<Result<std::optional<SpaceInviteLink>>> RevokeSpaceInviteLinkUseCase::execute(QString spaceId, QString linkId) {
    using R = std::optional<SpaceInviteLink>;
    if (spaceId.isEmpty() || linkId.isEmpty()) co_return refusedInvite<R>("Space ID and link ID are required");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error revoking invite link: "),
                                      [&] { return m_repository.revokeInviteLink(spaceId, linkId); });
}

QCoro::Task<Result<std::optional<SpaceInviteLink>>> UpdateSpaceInviteLinkUseCase::execute(InviteLinkChange change) {
    using R = std::optional<SpaceInviteLink>;
    if (change.spaceId.isEmpty() || change.linkId.isEmpty()) co_return refusedInvite<R>("Space ID and link ID are required");
    // The && keeps an absent tagIds from being dereferenced. Absent and present-but-empty lists
    // both pass and stay distinct in the change that is sent on.
    if (change.tagIds && anyBlank(*change.tagIds)) co_return refusedInvite<R>("Tag IDs cannot be empty");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error updating invite link: "),
                                      [&] { return m_repository.updateInviteLink(change); });
}

// The bool in the Result is the repository's answer, not a copy of `allow`; a success that holds
// false is still a success.
QCoro::Task<Result<bool>> UpdateAllowInviteLinksUseCase::execute(QString spaceId, bool allow) {
    if (spaceId.isEmpty()) co_return refusedInvite<bool>("Space ID cannot be empty");
    co_return co_await guardResult<bool>(QStringLiteral("Unexpected error updating invite link setting: "),
                                         [&] { return m_repository.updateAllowInviteLinks(spaceId, allow); });
}

QCoro::Task<Result<SpaceJoinRequestsPage>> ListSpaceJoinRequestsUseCase::execute(QString spaceId, std::optional<QString> cursor) {
    if (spaceId.isEmpty()) co_return refusedInvite<SpaceJoinRequestsPage>("Space ID cannot be empty");
    // Only pending requests are asked for, and the cursor is handed on unchecked, nullopt
    // included.
    co_return co_await guardResult<SpaceJoinRequestsPage>(
        QStringLiteral("Unexpected error listing join requests: "),
        [&] { return m_repository.listJoinRequests(spaceId, QStringLiteral("pending"), 50, cursor); });
}

QCoro::Task<Result<std::optional<SpaceJoinRequest>>> ApproveSpaceJoinRequestUseCase::execute(QString spaceId, QString requestId) {
    using R = std::optional<SpaceJoinRequest>;
    // One message covers both ids, so the caller cannot tell from it which was missing. The ids
    // are tested for emptiness but not trimmed.
    if (spaceId.isEmpty() || requestId.isEmpty()) co_return refusedInvite<R>("Space ID and request ID are required");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error approving join request: "),
                                      [&] { return m_repository.approveJoinRequest(spaceId, requestId); });
}

QCoro::Task<Result<std::optional<SpaceJoinRequest>>> RejectSpaceJoinRequestUseCase::execute(QString spaceId, QString requestId) {
    using R = std::optional<SpaceJoinRequest>;
    if (spaceId.isEmpty() || requestId.isEmpty()) co_return refusedInvite<R>("Space ID and request ID are required");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error rejecting join request: "),
                                      [&] { return m_repository.rejectJoinRequest(spaceId, requestId); });
}

QCoro::Task<Result<BulkApproveJoinRequestsResult>> BulkApproveSpaceJoinRequestsUseCase::execute(QString spaceId,
                                                                                               QStringList requestIds) {
    using R = BulkApproveJoinRequestsResult;
    if (spaceId.isEmpty()) co_return refusedInvite<R>("Space ID cannot be empty");
    // The separate isEmpty() test is needed because anyBlank is false for an empty list.
    if (requestIds.isEmpty() || anyBlank(requestIds)) co_return refusedInvite<R>("Request IDs are required");
    // Exactly 50 ids pass and 51 are refused before anything is approved. Entries are counted as
    // they come, duplicates included. The number is also written out in the message, so change it
    // together with maxRequests.
    if (requestIds.size() > maxRequests) co_return refusedInvite<R>("Cannot approve more than 50 requests at once");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error bulk approving join requests: "),
                                      [&] { return m_repository.bulkApproveJoinRequests(spaceId, requestIds); });
}

QCoro::Task<Result<SpaceInvitePreview>> PreviewSpaceInviteLinkUseCase::execute(QString token) {
    // Blanks around a token are dropped, so " abc\n" is looked up as "abc"; a token of blanks
    // alone becomes empty and is refused.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) co_return refusedInvite<SpaceInvitePreview>("Invite token cannot be empty");
    co_return co_await guardResult<SpaceInvitePreview>(QStringLiteral("Unexpected error loading invite preview: "),
                                                       [&] { return m_repository.previewInviteLink(trimmed); });
}

// Handles the token as the preview does, so a token that could be previewed is sent in the same
// form when joining.
QCoro::Task<Result<SpaceInviteJoinResult>> JoinSpaceInviteLinkUseCase::execute(QString token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) co_return refusedInvite<SpaceInviteJoinResult>("Invite token cannot be empty");
    co_return co_await guardResult<SpaceInviteJoinResult>(QStringLiteral("Unexpected error joining by invite link: "),
                                                          [&] { return m_repository.joinInviteLink(trimmed); });
}

// Differs from joining only in the repository operation and the error prefix; both return the same
// result type.
QCoro::Task<Result<SpaceInviteJoinResult>> RequestSpaceInviteJoinUseCase::execute(QString token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) co_return refusedInvite<SpaceInviteJoinResult>("Invite token cannot be empty");
    co_return co_await guardResult<SpaceInviteJoinResult>(QStringLiteral("Unexpected error requesting invite join: "),
                                                          [&] { return m_repository.requestInviteJoin(trimmed); });
}

QCoro::Task<Result<std::optional<SpaceJoinRequest>>> CancelSpaceInviteJoinRequestUseCase::execute(QString requestId) {
    using R = std::optional<SpaceJoinRequest>;
    // The trimmed id is the one sent, unlike in approve and reject, which pass the request id as
    // given.
    const QString trimmed = requestId.trimmed();
    if (trimmed.isEmpty()) co_return refusedInvite<R>("Request ID cannot be empty");
    co_return co_await guardResult<R>(QStringLiteral("Unexpected error cancelling join request: "),
                                      [&] { return m_repository.cancelInviteJoinRequest(trimmed); });
}

} // namespace vintorra

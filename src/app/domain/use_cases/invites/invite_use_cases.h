/*
 * Declares one small class for each invite or join-request operation, so that a caller depends
 * only on the operations it uses. An object holds nothing but a reference to the repository, and
 * therefore keeps no state between calls. Calling execute() yields a QCoro task that has to be
 * awaited to get the Result. Arguments are taken by value because a coroutine can outlive the
 * caller's variables.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_invite_repository.h"
#include "domain/use_cases/spaces/member_inviter.h"

namespace vintorra {

// The invite and join-request use cases: each checks its input, calls one operation of the
// SpaceInviteRepository and returns a Result. A failed check is a ValidationException and sends
// nothing; a failure that is not an ApiException becomes "<the use case's prefix><error>".

class GetPendingInvitationsUseCase {
public:
    explicit GetPendingInvitationsUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<PendingInvitation>>> execute();

private:
    // Not owned: the repository must outlive this object, and this object must outlive a running
    // execute(), which reaches the repository through `this`. The same holds for the other classes
    // here.
    SpaceInviteRepository &m_repository;
};

// The one use case here behind an interface: code that knows only MemberInviter can invite through
// it.
class InviteMemberUseCase final : public MemberInviter {
public:
    explicit InviteMemberUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    // The e-mail is sent as typed; it must match the address pattern whole (no blanks around it).
    QCoro::Task<Result<QString>> execute(QString spaceId, QString email) override;
    // Static, so an address can be checked without a repository, for instance before execute() is
    // called; execute() applies the same test.
    static bool isEmailAddress(const QString &text);

private:
    SpaceInviteRepository &m_repository;
};

class ListSpaceInviteLinksUseCase {
public:
    explicit ListSpaceInviteLinksUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    // Every link of the space, whatever its status (up to 500).
    QCoro::Task<Result<QList<SpaceInviteLink>>> execute(QString spaceId);

private:
    SpaceInviteRepository &m_repository;
};

// Lifetime and use count must not be negative, and tag ids must not be blank; having no tags is
// fine.
class GenerateSpaceInviteLinkUseCase {
public:
    explicit GenerateSpaceInviteLinkUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<GenerateSpaceInviteLinkResult>> execute(InviteLinkSettings settings);

private:
    SpaceInviteRepository &m_repository;
};

// Needs both ids. The optional in the Result can be empty even on success.
class RevokeSpaceInviteLinkUseCase {
public:
    explicit RevokeSpaceInviteLinkUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceInviteLink>>> execute(QString spaceId, QString linkId);

private:
    SpaceInviteRepository &m_repository;
};

// Space and link ids are required, while tag ids are checked only if the change carries them.
class UpdateSpaceInviteLinkUseCase {
public:
    explicit UpdateSpaceInviteLinkUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceInviteLink>>> execute(InviteLinkChange change);

private:
    SpaceInviteRepository &m_repository;
};

// Switches the setting for a whole space, not for a single link; the Result holds the flag the
// repository returns.
class UpdateAllowInviteLinksUseCase {
public:
    explicit UpdateAllowInviteLinksUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString spaceId, bool allow);

private:
    SpaceInviteRepository &m_repository;
};

class ListSpaceJoinRequestsUseCase {
public:
    explicit ListSpaceJoinRequestsUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    // One page of 50 pending requests after the cursor.
    QCoro::Task<Result<SpaceJoinRequestsPage>> execute(QString spaceId, std::optional<QString> cursor);

private:
    SpaceInviteRepository &m_repository;
};

// Decides on a single request; use BulkApproveSpaceJoinRequestsUseCase for several at once.
class ApproveSpaceJoinRequestUseCase {
public:
    explicit ApproveSpaceJoinRequestUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceJoinRequest>>> execute(QString spaceId, QString requestId);

private:
    SpaceInviteRepository &m_repository;
};

// Takes the same input as approval and applies the same checks. There is no bulk counterpart here.
class RejectSpaceJoinRequestUseCase {
public:
    explicit RejectSpaceJoinRequestUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceJoinRequest>>> execute(QString spaceId, QString requestId);

private:
    SpaceInviteRepository &m_repository;
};

class BulkApproveSpaceJoinRequestsUseCase {
public:
    // Largest number of ids in one call, itself allowed. It is public, so a caller can split a
    // longer list: 120 ids need three calls of 50, 50 and 20.
    static constexpr qsizetype maxRequests = 50;
    explicit BulkApproveSpaceJoinRequestsUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<BulkApproveJoinRequestsResult>> execute(QString spaceId, QStringList requestIds);

private:
    SpaceInviteRepository &m_repository;
};

// Takes only the token, with no space id, so it can be used before the caller knows which space
// the link belongs to.
class PreviewSpaceInviteLinkUseCase {
public:
    explicit PreviewSpaceInviteLinkUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SpaceInvitePreview>> execute(QString token);

private:
    SpaceInviteRepository &m_repository;
};

// Shares its result type with RequestSpaceInviteJoinUseCase, so callers can handle both outcomes
// in one place.
class JoinSpaceInviteLinkUseCase {
public:
    explicit JoinSpaceInviteLinkUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SpaceInviteJoinResult>> execute(QString token);

private:
    SpaceInviteRepository &m_repository;
};

class RequestSpaceInviteJoinUseCase {
public:
    explicit RequestSpaceInviteJoinUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<SpaceInviteJoinResult>> execute(QString token);

private:
    SpaceInviteRepository &m_repository;
};

// Identified by the request id alone; approval and rejection need the space id as well.
class CancelSpaceInviteJoinRequestUseCase {
public:
    explicit CancelSpaceInviteJoinRequestUseCase(SpaceInviteRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<std::optional<SpaceJoinRequest>>> execute(QString requestId);

private:
    SpaceInviteRepository &m_repository;
};

} // namespace vintorra

/*
 * Prepares, checks and sends a change to a space's tags. The request is normalized first, then
 * validated against fixed rules and the limits passed in, and the same normalized copy goes to the
 * repository. The first problem found ends the call with a ValidationException.
 */
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QRegularExpression>

namespace vintorra {

namespace {

// An absent text stays absent; a text of blanks becomes present but empty, which validate treats
// like a missing one.
void trim(std::optional<QString> &text) {
    if (text) *text = text->trimmed();
}

} // namespace

SpaceTagManageRequest ManageSpaceTagUseCase::normalized(SpaceTagManageRequest request) {
    trim(request.tagId);
    trim(request.name);
    trim(request.color);
    trim(request.icon);
    // Given " u1 ", " " and "u2", the list becomes "u1", "u2". Repeated ids are kept, and a list
    // of blanks becomes an empty list, not an absent one.
    if (request.targetUserIds) {
        QStringList kept;
        for (const QString &id : std::as_const(*request.targetUserIds))
            if (!id.trimmed().isEmpty()) kept.append(id.trimmed());
        request.targetUserIds = kept;
    }
    return request;
}

std::optional<QString> ManageSpaceTagUseCase::validate(const SpaceTagManageRequest &request,
                                                       const SpaceTagLimits &limits) {
    // Absent fields are read as empty text or a count of 0, so the checks below needn't tell
    // absent from empty.
    const QString tagId = request.tagId.value_or(QString());
    const QString name = request.name.value_or(QString());
    const QString color = request.color.value_or(QString());
    const qsizetype permissionCount = request.permissions ? request.permissions->size() : 0;
    const qsizetype targetCount = request.targetUserIds ? request.targetUserIds->size() : 0;
    const bool targetsMembers =
        request.action == SpaceTagAction::addMember || request.action == SpaceTagAction::removeMember;

    if (request.action == SpaceTagAction::create && name.isEmpty()) return QStringLiteral("Tag name is required");
    if (request.action != SpaceTagAction::create && tagId.isEmpty()) return QStringLiteral("Tag id is required");
    if (targetsMembers && targetCount == 0) return QStringLiteral("At least one target user is required");
    // A limit of 0 or less switches its check off, here and in the two checks below. With a limit
    // of 20, a name of 20 units passes and one of 21 fails.
    if (limits.maxTagNameLength > 0 && !name.isEmpty() && name.size() > limits.maxTagNameLength)
        return QStringLiteral("Tag name must be <= %1 characters").arg(limits.maxTagNameLength);
    if (limits.maxPermissionsPerTag > 0 && permissionCount > limits.maxPermissionsPerTag)
        return QStringLiteral("Too many permissions selected (max %1)").arg(limits.maxPermissionsPerTag);
    if (limits.maxTargetUserIdsPerRequest > 0 && targetCount > limits.maxTargetUserIdsPerRequest)
        return QStringLiteral("Too many target users (max %1)").arg(limits.maxTargetUserIdsPerRequest);
    static const QRegularExpression colorPattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // An absent or empty colour passes; "#1a2B3c" matches, while "#abc" is refused for having
    // three digits.
    if (!color.isEmpty() && !colorPattern.match(color).hasMatch()) return QStringLiteral("Tag color must match #RRGGBB format");
    return std::nullopt;
}

QCoro::Task<Result<std::optional<SpaceTag>>> ManageSpaceTagUseCase::execute(QString spaceId,
                                                                           SpaceTagManageRequest request,
                                                                           SpaceTagLimits limits) {
    using R = Result<std::optional<SpaceTag>>;
    if (spaceId.isEmpty()) co_return R::failure(ValidationException(QStringLiteral("space_id is required")));
    // Kept in a local because the lambda below refers to it while the repository call is awaited.
    const SpaceTagManageRequest sent = normalized(std::move(request));
    if (auto problem = validate(sent, limits)) co_return R::failure(ValidationException(*problem));
    co_return co_await guardResult<std::optional<SpaceTag>>(QStringLiteral("Unexpected error managing space tag: "),
                                                            [&] { return m_repository.manageSpaceTag(spaceId, sent); });
}

} // namespace vintorra

/*
 * Checks a partial space update and sends it to the repository through guardResult. validate stops
 * at the first broken rule, and execute turns its text into a ValidationException before any call
 * is made.
 */
#include "domain/use_cases/spaces/update_space_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QRegularExpression>

namespace vintorra {

std::optional<QString> UpdateSpaceUseCase::validate(const QString &spaceId, const Options &options) {
    if (spaceId.isEmpty()) return QStringLiteral("Space ID is required");
    // An absent field skips its checks, while one that is present but empty is refused; the slug
    // follows the same rule.
    if (options.name) {
        if (options.name->isEmpty()) return QStringLiteral("Space name cannot be empty");
        if (options.name->size() > 100) return QStringLiteral("Space name must be less than 100 characters");
    }
    if (options.slug) {
        static const QRegularExpression slugPattern(QStringLiteral("^[a-z0-9_]+$"));
        if (options.slug->isEmpty()) return QStringLiteral("Slug cannot be empty");
        // Lengths are inclusive: a slug of 64 units passes and one of 65 fails.
        if (options.slug->size() > 64) return QStringLiteral("Slug must be less than 64 characters");
        if (!slugPattern.match(*options.slug).hasMatch())
            return QStringLiteral("Slug can only contain lowercase letters, numbers, and underscores");
    }
    // Unlike name and slug, a description may be given as empty text.
    if (options.description && options.description->size() > 500)
        return QStringLiteral("Description must be less than 500 characters");
    return std::nullopt;
}

QCoro::Task<Result<Space>> UpdateSpaceUseCase::execute(QString spaceId, std::optional<QString> avatarFileId,
                                                       Options options) {
    if (auto problem = validate(spaceId, options)) co_return Result<Space>::failure(ValidationException(*problem));
    // Filled by position, so the order must match SpaceUpdate. The avatar file id and clearAvatar
    // are passed on without being checked.
    SpaceUpdate update{spaceId, avatarFileId, options.clearAvatar, options.description, options.name, options.slug};
    co_return co_await guardResult<Space>(QStringLiteral("Unexpected error updating space: "),
                                          [&] { return m_repository.updateSpace(update); });
}

} // namespace vintorra

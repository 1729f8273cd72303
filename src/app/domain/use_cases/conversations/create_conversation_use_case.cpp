/*
 * Normalises and checks the input in a step without side effects, then sends the resulting request
 * to the repository. The check returns either the request or a text, and the text becomes a
 * ValidationException without any repository call.
 */
#include "domain/use_cases/conversations/create_conversation_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QSet>

#include <algorithm>

namespace vintorra {

std::variant<CreateConversationRequest, QString> CreateConversationUseCase::prepare(const Input &in) {
    if (!in.isDirect && in.name.isEmpty()) return QStringLiteral("Conversation name is required");
    if (!in.isDirect && in.name.size() > 100) return QStringLiteral("Conversation name must be less than 100 characters");

    QStringList tags;
    QSet<QString> seen;
    // Comparing after trimming makes " a" and "a" the same tag; the first occurrence sets the
    // order.
    for (const QString &given : in.tagIds.value_or(QStringList())) {
        const QString tag = given.trimmed();
        if (tag.isEmpty() || seen.contains(tag)) continue;
        seen.insert(tag);
        tags.append(tag);
    }
    if (!tags.isEmpty() && (in.isPublic || in.isDirect))
        return QStringLiteral("Tags are only supported for private non-direct conversations");

    // Only a missing list is replaced by the creator; an empty one stays empty until the branches
    // below.
    QStringList members = in.memberIds.value_or(QStringList{in.currentUserId});
    if (in.isDirect) {
        // Removes a single occurrence, so a creator listed twice beside one peer leaves two
        // entries and is rejected.
        members.removeOne(in.currentUserId);
        if (members.size() != 1) return QStringLiteral("Direct conversation requires exactly one peer member");
    } else {
        if (!members.contains(in.currentUserId)) members.prepend(in.currentUserId);
        // Compares the entries rather than counting them, because repeats are not dropped: a list
        // naming the creator twice still has nobody else in it.
        const bool onlyCreator = std::all_of(members.cbegin(), members.cend(),
                                             [&](const QString &id) { return id == in.currentUserId; });
        if (!in.isPublic && onlyCreator && tags.isEmpty())
            return QStringLiteral("Select at least one member or tag for a private conversation");
    }

    CreateConversationRequest request;
    request.spaceId = in.spaceId;
    // A direct chat goes out without a name, even if one was given.
    request.name = in.isDirect ? QString() : in.name;
    request.type = in.type;
    request.isPublic = in.isPublic;
    request.isDirect = in.isDirect;
    request.memberIds = members;
    request.tagIds = tags;
    return request;
}

QCoro::Task<Result<Conversation>> CreateConversationUseCase::execute(Input input) {
    auto prepared = prepare(input);
    if (const QString *problem = std::get_if<QString>(&prepared))
        co_return Result<Conversation>::failure(ValidationException(*problem));
    // Stays in the coroutine's frame while the repository works, so the lambda's reference to it
    // remains valid.
    const CreateConversationRequest request = std::get<CreateConversationRequest>(std::move(prepared));
    co_return co_await guardResult<Conversation>(QStringLiteral("Unexpected error creating conversation: "),
                                                 [&] { return m_repository.createConversation(request); });
}

} // namespace vintorra

#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/parsed_search_query.h"
#include "domain/repositories/message_repository.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Turns what the user typed into a query and asks the service for one page of hits. Keeps no
// state: overtaken replies are the caller's to drop. Never throws.
class SearchMessagesUseCase {
public:
    static constexpr int kPageSize = 30;

    explicit SearchMessagesUseCase(MessageRepository &repository) : m_repository(repository) {}
    virtual ~SearchMessagesUseCase() = default;

    // Words and operators: "from:@name" (letters, digits, dot, underscore, hyphen; the last one wins)
    // and "has:attachment(s)", anywhere and in any case. Fails on an empty query and on one made of
    // operators alone.
    static Result<ParsedSearchQuery> parseQuery(const QString &query);

    // Needs a scope (space ids or a conversation id) and, when the query names an author, that
    // author's id; both are checked before any request.
    virtual QCoro::Task<Result<SearchMessagesPage>> execute(std::optional<QString> conversationId,
                                                            std::optional<QString> authorId, ParsedSearchQuery query,
                                                            std::optional<QStringList> spaceIds,
                                                            std::optional<QString> cursor = std::nullopt);

private:
    MessageRepository &m_repository;
};

} // namespace vintorra

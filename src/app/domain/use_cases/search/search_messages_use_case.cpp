/*
 * Searching takes two steps: parseQuery splits the typed text into plain words and filters, then
 * execute checks the scope and author and sends the request. Between them the caller has to turn a
 * parsed username into a user id, since execute takes the id separately and does not look it up.
 */
#include "domain/use_cases/search/search_messages_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QRegularExpression>

namespace vintorra {

namespace {

Result<ParsedSearchQuery> invalidSearchQuery(const char *message) {
    return Result<ParsedSearchQuery>::failure(ValidationException(QString::fromUtf8(message)));
}

// Compares the whole token, so "has:attachment," with a trailing comma remains an ordinary search
// word.
bool isAttachmentSearchOperator(const QString &token) {
    const QString lower = token.toLower();
    return lower == QLatin1StringView("has:attachment") || lower == QLatin1StringView("has:attachments");
}

} // namespace

Result<ParsedSearchQuery> SearchMessagesUseCase::parseQuery(const QString &query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return invalidSearchQuery("Search query is required");
    // The anchors make the operator fill the whole token: "from:ann" without the at sign stays a
    // search word. Being static, the pattern is built once and shared by later calls.
    static const QRegularExpression fromOperator(QStringLiteral("^from:@([a-zA-Z0-9._-]+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    ParsedSearchQuery parsed;
    QStringList words;
    // For example, "From:@Ann report HAS:attachment q3" gives the username "Ann", the attachment
    // flag and the text "report q3". The name keeps the case it was typed in.
    for (const QString &token : trimmed.split(blanks, Qt::SkipEmptyParts)) {
        if (isAttachmentSearchOperator(token)) {
            parsed.hasAttachments = true;
        } else if (const QRegularExpressionMatch m = fromOperator.match(token); m.hasMatch()) {
            parsed.fromUsername = m.captured(1);
        } else {
            words.append(token);
        }
    }
    parsed.text = words.join(QLatin1Char(' ')).trimmed();
    if (parsed.text.isEmpty()) return invalidSearchQuery("Search query text is required");
    return Result<ParsedSearchQuery>::success(parsed);
}

QCoro::Task<Result<SearchMessagesPage>> SearchMessagesUseCase::execute(std::optional<QString> conversationId,
                                                                       std::optional<QString> authorId, ParsedSearchQuery query,
                                                                       std::optional<QStringList> spaceIds,
                                                                       std::optional<QString> cursor) {
    // An empty list or an empty id counts as absent, so neither can pass for a scope. When both
    // scopes are given, both go into the request.
    const bool hasSpaces = spaceIds && !spaceIds->isEmpty();
    const bool hasConversation = conversationId && !conversationId->isEmpty();
    if (!hasSpaces && !hasConversation)
        co_return Result<SearchMessagesPage>::failure(
            ValidationException(QStringLiteral("search scope is required (space_ids or conversation_id)")));
    // Without this check an unresolved name would be sent as an empty author id, and the user's
    // filter would be lost unnoticed.
    if (query.fromUsername && (!authorId || authorId->isEmpty()))
        co_return Result<SearchMessagesPage>::failure(ValidationException(QStringLiteral("from:@username filter could not be resolved")));
    MessageSearchRequest request;
    request.query = query.text;
    request.limit = kPageSize;
    if (hasSpaces) request.spaceIds = *spaceIds;
    if (hasConversation) request.conversationId = *conversationId;
    // Taken from the argument alone, so an author id is sent even when the query text names no
    // author.
    request.fromUserId = authorId.value_or(QString());
    request.hasAttachments = query.hasAttachments;
    request.cursor = cursor.value_or(QString());
    // The request lives in this coroutine's frame, which stays alive during the await, so the
    // lambda can refer to it.
    co_return co_await guardResult<SearchMessagesPage>(QStringLiteral("Unexpected error searching messages: "),
                                                       [&] { return m_repository.searchMessages(request); });
}

} // namespace vintorra

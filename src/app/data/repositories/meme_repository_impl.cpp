/*
 * Turns meme calls into WebSocket requests and reads the JSON answers into catalogue items,
 * categories and flags. The reading calls build a payload, await request(), which sends it and
 * raises a refusal as an exception, and then parse the checked payload inside read(). Failures of
 * the two stages are logged apart, so a parse error is never mistaken for a refusal. Recording a
 * usage goes straight to the client and swallows its failures. The objects passed to the
 * constructor are held by reference and must outlive the repository and its running tasks.
 */
#include "data/repositories/meme_repository_impl.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QJsonArray>

namespace vintorra {

using namespace json;

namespace {

const QString kServiceUnavailable = QStringLiteral("SERVICE_UNAVAILABLE");

// The map entries of a list; anything else in it is skipped.
template <typename T>
QList<T> mapsOf(const QJsonObject &payload, QLatin1StringView key) {
    // A missing key or a value of another kind gives an empty list, not a failure. An exception
    // from T::fromJson is not caught here and ends the whole list, so callers run this inside
    // read().
    QList<T> out;
    const QJsonValue list = payload.value(key);
    if (!list.isArray()) return out;
    for (const QJsonValue &entry : list.toArray())
        if (entry.isObject()) out.append(T::fromJson(entry.toObject()));
    return out;
}

} // namespace

MemeRepositoryImpl::MemeRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger)
    : m_client(client), m_config(config), m_logger(logger) {}

// Logs and builds the exception but leaves the throw to the caller. A timer error in
// "meme.recent", say, becomes "meme.recent failed: <its text>".
UnknownApiException MemeRepositoryImpl::unexpected(const QString &method, std::exception_ptr error) const {
    const QString text = method + QStringLiteral(" failed: ") + currentErrorText(error);
    m_logger.logErrorMessage(text);
    return UnknownApiException(text);
}

// Both parameters are taken by value because the coroutine still needs the method name after the
// await, when a caller's temporary could be gone.
QCoro::Task<QJsonObject> MemeRepositoryImpl::request(QString method, QJsonObject payload) {
    QJsonObject reply;
    try {
        reply = co_await m_client.send(method, payload, m_config.requestTimeout);
    } catch (const ApiException &) {
        // Rethrown untouched so that callers still see its own kind; the handler below would
        // flatten it into an UnknownApiException.
        throw;
    } catch (...) {
        throw unexpected(method, std::current_exception());
    }
    const QJsonValue body = reply.value(QLatin1StringView("payload"));
    QJsonObject answer = body.isObject() ? body.toObject() : QJsonObject();
    // Only a non-blank string counts as an error: "  " trims to nothing, and a null or a number
    // gives an empty text too, so the payload is returned as the answer.
    const QJsonValue errorValue = answer.value(QLatin1StringView("error"));
    const QString error = errorValue.isString() ? errorValue.toString().trimmed() : QString();
    if (error.isEmpty()) co_return answer;
    const QJsonValue codeValue = answer.value(QLatin1StringView("code"));
    const QString code = codeValue.isString() ? codeValue.toString().trimmed() : QString();
    // The three-argument arg() fills all places in one pass, so a "%2" inside the error text is
    // not taken for a placeholder.
    m_logger.logErrorMessage(QStringLiteral("%1 error: %2 (code: %3)")
                                 .arg(method, error, codeValue.isString() ? code : QStringLiteral("null")));
    if (code == kServiceUnavailable)
        throw ServerException(QStringLiteral("Сервис мемов временно недоступен"), std::nullopt,
                              ErrorDetails{kServiceUnavailable, {}, {}});
    throw UnknownApiException(method + QStringLiteral(": ") + error);
}

template <typename Read>
auto MemeRepositoryImpl::read(const QString &method, Read reader) const -> decltype(reader()) {
    try {
        return reader();
    } catch (...) {
        throw unexpected(method, std::current_exception());
    }
}

QCoro::Task<MemePageResult> MemeRepositoryImpl::page(QString method, QJsonObject payload) {
    const QJsonObject answer = co_await request(method, payload);
    // The lambda may capture the answer by reference because read() runs it at once, while this
    // coroutine's frame still holds the answer.
    co_return read(method, [&answer] {
        MemePageResult result;
        result.items = mapsOf<ContentItem>(answer, QLatin1StringView("items"));
        result.page = static_cast<int>(intOr(answer, QLatin1StringView("page"), 1));
        result.hasMore = boolOr(answer, QLatin1StringView("has_more"));
        return result;
    });
}

QCoro::Task<MemePageResult> MemeRepositoryImpl::getTrending(QString contentType, int page) {
    // Payloads are built before the await: GCC 12 mishandles braced lists inside one.
    const QJsonObject payload{{"content_type", contentType}, {"page", page}, {"per_page", kPageSize}};
    // The int parameter hides the member function of the same name, hence this->.
    co_return co_await this->page(QStringLiteral("meme.trending"), payload);
}

QCoro::Task<MemePageResult> MemeRepositoryImpl::search(QString contentType, QString query, int page) {
    const QJsonObject payload{{"content_type", contentType}, {"query", query}, {"page", page}, {"per_page", kPageSize}};
    co_return co_await this->page(QStringLiteral("meme.search"), payload);
}

QCoro::Task<QList<ContentItem>> MemeRepositoryImpl::getRecent(QString contentType) {
    const QString method = QStringLiteral("meme.recent");
    const QJsonObject payload{{"limit", kRecentLimit}, {"content_type", contentType}};
    const QJsonObject answer = co_await request(method, payload);
    co_return read(method, [&answer] { return mapsOf<ContentItem>(answer, QLatin1StringView("items")); });
}

QCoro::Task<QList<MemeCategory>> MemeRepositoryImpl::getCategories(QString contentType) {
    const QString method = QStringLiteral("meme.categories");
    const QJsonObject payload{{"content_type", contentType}};
    const QJsonObject answer = co_await request(method, payload);
    co_return read(method, [&answer] { return mapsOf<MemeCategory>(answer, QLatin1StringView("categories")); });
}

QCoro::Task<bool> MemeRepositoryImpl::toggleFavorite(QString itemId) {
    const QString method = QStringLiteral("meme.toggle_favorite");
    const QJsonObject payload{{"item_id", itemId}};
    const QJsonObject answer = co_await request(method, payload);
    co_return read(method, [&answer] { return boolOr(answer, QLatin1StringView("is_favorite")); });
}

QCoro::Task<> MemeRepositoryImpl::recordUsage(QString itemId) {
    try {
        const QJsonObject payload{{"item_id", itemId}};
        // Sent without request(), so an "error" in the reply is neither examined nor logged. The
        // await keeps a failed send inside this try block.
        co_await m_client.send(QStringLiteral("meme.record_usage"), payload, m_config.requestTimeout);
    } catch (...) {
        // A debug line only: nobody waits for this answer.
        qDebug().noquote() << QStringLiteral("[MemeRepository] record_usage failed (ignored): ") +
                                  currentErrorText(std::current_exception());
    }
}

} // namespace vintorra

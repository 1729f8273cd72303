/*
 * Translates raw error text by scanning one ordered table of substrings; a row supplies either a
 * finished sentence or, when its message is null, a request to quote the input inside a generic
 * one.
 */
#include "presentation/utils/integration_error_mapper.h"

#include <array>

namespace vintorra {

namespace {

struct ErrorRow {
    const char *fragment;
    const char *message;  // null: the internal-error text around the input
};

// Fragments must be in lower case because map() lowercases the input before searching. Order
// matters when an error contains two of them: "permission denied: bot not found" gets the
// administrators message.
constexpr std::array<ErrorRow, 12> kIntegrationErrorRows{{
    {"permission denied", "Только администраторы могут управлять webhook и ботами."},
    {"admin access required", "Только администраторы могут управлять webhook и ботами."},
    {"not a member of this space", "Вы не участник этого пространства."},
    {"integration service unavailable", "Сервис интеграций временно недоступен. Попробуйте позже."},
    {"bot not found", "Бот не найден или находится в другом пространстве."},
    {"conversation not found", "Канал не найден или находится в другом пространстве."},
    {"space_id is required", nullptr},
    {"bot_id is required", nullptr},
    {"conversation_id is required", nullptr},
    {"webhook_id is required", nullptr},
    {"rate limit", "Слишком много запросов. Попробуйте через несколько секунд."},
    {"too many requests", "Слишком много запросов. Попробуйте через несколько секунд."},
}};

} // namespace

QString IntegrationErrorMapper::map(const QString &error) {
    const QString lower = error.toLower().trimmed();
    for (const ErrorRow &row : kIntegrationErrorRows) {
        if (!lower.contains(QLatin1StringView(row.fragment))) continue;
        if (row.message) return QString::fromUtf8(row.message);
        // Quotes the original error, not the lowered and trimmed copy, which serves for matching
        // alone.
        return QStringLiteral("Внутренняя ошибка: не передан обязательный параметр (") + error + QStringLiteral(").");
    }
    return error;
}

QString IntegrationErrorMapper::mapOrFallback(const QString &error, const QString &fallback) {
    // The fallback goes through the same table, so a fallback that matches no row comes back
    // unchanged.
    return map(error.isEmpty() ? fallback : error);
}

} // namespace vintorra

/*
 * Recognises agent-run metadata by its "kind" alone: absent, empty or non-object text gives false,
 * and the kind must match letter for letter.
 */
#include "domain/entities/agent_run_metadata.h"

#include "core/utils/json_reader.h"

namespace vintorra {

bool AgentRunMetadata::hasAgentRunKind(const std::optional<QString> &metadataText) {
    if (!metadataText || metadataText->isEmpty()) return false;
    const std::optional<QJsonObject> metadata = json::parseObject(metadataText->toUtf8());
    return metadata && metadata->value(QLatin1StringView("kind")) == QJsonValue(QStringLiteral("agent_run"));
}

} // namespace vintorra

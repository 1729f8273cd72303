#pragma once

#include "domain/entities/agent_run_metadata.h"
#include "domain/entities/message.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra::agentrun {

// Reads the agent-run state from a message's bot metadata text: a JSON object with "version" 1 (a
// number, or the text "1"), "kind" "agent_run" and an "agent_run" object holding "sequence" (an
// integer, or a text of an optional minus and decimal digits) and a boolean "is_terminal"; "status"
// (an empty text counts as none), "status_text" and "error_code" are read when they are texts.
// Anything else is no agent run: reading never fails.
std::optional<AgentRunMetadata> read(const std::optional<QString> &metadataText);
std::optional<AgentRunMetadata> readObject(const QJsonObject &metadata);

// The message with the agent-run state of its metadata, as every message read from the service
// carries it.
Message withAgentRun(Message message);

} // namespace vintorra::agentrun

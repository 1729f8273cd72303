#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// The state of a bot's agent run, as the bot metadata of the run's message describes it. The bot
// posts one message per run and keeps editing it; a higher `sequence` is a newer state, and a
// terminal one is final.
struct AgentRunMetadata {
    std::optional<QString> status;  // the run's state word; never empty
    QString statusText;             // the line shown to people; may be empty
    qint64 sequence = 0;
    bool isTerminal = false;
    QString errorCode;  // not empty: the run failed

    // The same state whatever its sequence (what an edit with an equal sequence must not change).
    bool sameStateAs(const AgentRunMetadata &other) const {
        return status == other.status && statusText == other.statusText && isTerminal == other.isTerminal &&
               errorCode == other.errorCode;
    }
    bool operator==(const AgentRunMetadata &) const = default;

    // Whether a metadata text is a JSON object whose "kind" is "agent_run", whatever else it holds:
    // true also for a record the reader refuses, which then shows no bot content at all.
    static bool hasAgentRunKind(const std::optional<QString> &metadataText);
};

} // namespace vintorra

/*
 * Turns a message's bot metadata text into an agent-run state, or into none when a required part
 * is missing or of the wrong kind. withAgentRun hands the text to read, which parses it and passes
 * the object to readObject, where the fields are checked. No step reports why a text was refused.
 */
#include "data/datasources/agent_run_metadata_reader.h"

#include "core/utils/json_reader.h"

#include <QRegularExpression>

namespace vintorra::agentrun {

namespace {

// As a number, 1 and 1.0 are the same; as a text "1" counts but "1.0" does not.
bool isVersionOne(const QJsonValue &version) {
    if (version.isString()) return version.toString() == QLatin1StringView("1");
    return version.isDouble() && version.toDouble() == 1.0;
}

// An integer, or a text that is one whole (no sign but a minus, no blanks, no fraction).
std::optional<qint64> sequenceOf(const QJsonValue &value) {
    if (json::isInteger(value)) return value.toInteger();
    if (!value.isString()) return std::nullopt;
    // toLongLong alone would also take a leading plus or blank, as in "+5" or " 5"; the pattern
    // keeps those out.
    static const QRegularExpression digits(QStringLiteral("^-?\\d+$"));
    const QString text = value.toString();
    if (!digits.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Digits beyond 64 bits, such as "9223372036854775808", pass the pattern but fail the
    // conversion.
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Unlike json::stringOr, which fails on another JSON kind, this treats a number or an object like
// an absent key, so an odd optional field does not cost the whole run.
QString textOrEmpty(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

std::optional<AgentRunMetadata> readObject(const QJsonObject &metadata) {
    if (!isVersionOne(metadata.value(QLatin1StringView("version")))) return std::nullopt;
    const QJsonValue kind = metadata.value(QLatin1StringView("kind"));
    if (!kind.isString() || kind.toString() != QLatin1StringView("agent_run")) return std::nullopt;
    const QJsonValue runValue = metadata.value(QLatin1StringView("agent_run"));
    if (!runValue.isObject()) return std::nullopt;
    const QJsonObject run = runValue.toObject();
    const std::optional<qint64> sequence = sequenceOf(run.value(QLatin1StringView("sequence")));
    if (!sequence) return std::nullopt;
    const QJsonValue terminal = run.value(QLatin1StringView("is_terminal"));
    if (!terminal.isBool()) return std::nullopt;
    AgentRunMetadata out;
    out.sequence = *sequence;
    out.isTerminal = terminal.toBool();
    if (const QString status = textOrEmpty(run, QLatin1StringView("status")); !status.isEmpty()) out.status = status;
    out.statusText = textOrEmpty(run, QLatin1StringView("status_text"));
    out.errorCode = textOrEmpty(run, QLatin1StringView("error_code"));
    return out;
}

std::optional<AgentRunMetadata> read(const std::optional<QString> &metadataText) {
    if (!metadataText || metadataText->isEmpty()) return std::nullopt;
    const std::optional<QJsonObject> metadata = json::parseObject(metadataText->toUtf8());
    return metadata ? readObject(*metadata) : std::nullopt;
}

Message withAgentRun(Message message) {
    // Replaces what was there before: without readable metadata the message ends up with no run.
    message.agentRun = read(message.botMetadataJson);
    return message;
}

} // namespace vintorra::agentrun

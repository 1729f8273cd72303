#pragma once

#include "domain/entities/agent_run_metadata.h"
#include "domain/entities/message.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vintorra {

class BotContentKinds;

// What a bot message's metadata shows under its text when it is neither a poll nor interactive
// blocks: the status chip of an agent run, or the rich content of the widespread chat-bot format
// (attachment cards, blocks, link buttons, files). Every bot text is converted from the bots'
// "mrkdwn" to CommonMark here; the view renders it through the message body's Markdown machinery,
// which never turns a bot's text into markup beyond what the conversion wrote.
namespace botcontent {

inline constexpr QRgb kAccent = 0xFF2BA9B3;
inline constexpr int kClipHeight = 400;

QString mrkdwnToCommonMark(const QString &text);
// A side-bar colour: "good", "warning", "danger", or hexadecimal digits after an optional "#"
// read as (alpha,) red, green, blue; anything else (or nothing) is the accent.
QColor parseHexColor(const std::optional<QString> &text);
// 512B, 1.5KB, 1.0MB.
QString formatFileSize(qint64 bytes);
// Links in bot content open only on the web: http and https with a host.
bool isOpenableLink(const QString &address);
// The footer with the time of "ts" (whole seconds since the epoch, or an ISO-8601 text) appended as
// " | HH:mm" in local time; unchanged when "ts" is absent or cannot be read.
QString footerWithTime(const QString &footer, const QJsonValue &ts);

// The agent-run chip: "look" is one of "error", "cancelled", "expired", "waitingUser", "working",
// "neutral"; none for a completed run.
std::optional<QVariantMap> agentRunChip(const AgentRunMetadata &run);

// The rich content of a decoded metadata object as the view lays it out, or none when there is
// nothing to show (a poll or interactive blocks are shown by their own views).
std::optional<QVariantMap> richContent(const QJsonObject &metadata);

// For a message's bot metadata: the agent-run chip, the rich content, or none. The message's own
// agent-run reading is passed in; an agent-run text it could not read shows nothing at all.
std::optional<QVariantMap> contentOf(const std::optional<QString> &metadataText,
                                     const std::optional<AgentRunMetadata> &agentRun);

// The rich bot content a message row shows: none for a message without metadata, for every
// completed run, and for an ended run whose status line is already the message's text.
std::optional<QVariant> partOf(const Message &message);

// Adds the rich content's kind to the timeline's bot content kinds.
bool addKind(BotContentKinds &kinds);

} // namespace botcontent

} // namespace vintorra

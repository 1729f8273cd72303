#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// The delivery state of a message; the wire form is the value's name.
enum class MessageStatus { pending, sent, delivered, read, failed };

QString messageStatusName(MessageStatus status);
// Compares the lower-cased text with each name in order; absent or unknown text gives pending.
MessageStatus messageStatusFromString(const std::optional<QString> &text);
// "MessageStatus.<name>"
inline QString messageStatusText(MessageStatus status) { return QStringLiteral("MessageStatus.") + messageStatusName(status); }

} // namespace vintorra

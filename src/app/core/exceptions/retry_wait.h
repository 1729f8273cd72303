#pragma once

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <optional>

namespace vintorra {

// A wait a service names in its own words ("retry in 12s", "30 seconds"): the first number followed
// by s, sec, second or seconds; none without one or for 0.
inline std::optional<std::chrono::milliseconds> retryAfterNamedIn(const QString &text) {
    static const QRegularExpression seconds(QStringLiteral("(\\d+)\\s*(s|sec|second|seconds)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = seconds.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const qint64 n = m.captured(1).toLongLong();
    if (n <= 0) return std::nullopt;
    return std::chrono::seconds(n);
}

} // namespace vintorra

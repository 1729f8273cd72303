#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

// First and last name, each taken only when present and not empty, joined by one blank; empty
// when neither is taken. Nothing is trimmed. The display-name rule of every person record.
inline QString joinPersonName(const std::optional<QString> &firstName, const std::optional<QString> &lastName) {
    QStringList parts;
    if (firstName && !firstName->isEmpty()) parts << *firstName;
    if (lastName && !lastName->isEmpty()) parts << *lastName;
    return parts.join(QLatin1Char(' '));
}

} // namespace vintorra

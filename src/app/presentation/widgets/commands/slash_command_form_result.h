#pragma once

#include "domain/entities/mention.h"

#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// What a built-in command form closes with: the whole command message and the mentions it holds
// (none for a poll and for a reminder to oneself).
struct SlashCommandFormResult {
    QString text;
    std::optional<QList<MentionDetail>> mentionDetails;

    bool operator==(const SlashCommandFormResult &) const = default;
};

// One argument of a command as the service reads it: trimmed, backslashes and double quotes escaped
// with a backslash, line feeds turned into spaces, all inside double quotes.
QString quoteCommandArg(const QString &text);

} // namespace vintorra

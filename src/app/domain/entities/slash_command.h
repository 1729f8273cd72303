#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A command the composer offers after "/": a bot's or one of the service's own. The service decides
// which commands exist; the client knows only "/poll" and "/remind" by name (they open forms).
struct SlashCommand {
    QString trigger;  // with its slash: "/poll"
    QString description;
    std::optional<QString> usageHint;
    bool isBuiltin = false;

    // Every key may be absent (or null); one of another JSON type fails the reading.
    static SlashCommand fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // A usage hint worth showing: present and not blank.
    bool hasHint() const { return usageHint && !usageHint->trimmed().isEmpty(); }
    QString toString() const;

    // One command per trigger: description, hint and flag take no part.
    bool operator==(const SlashCommand &other) const { return trigger == other.trigger; }
};

} // namespace vintorra

#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace vintorra {

// Which messages of the chosen message events an outgoing webhook receives.
enum class TriggerMode { all, mention, keywords };

namespace triggermode {
QString wireValue(TriggerMode mode);
QString label(TriggerMode mode);
// Exact match; anything else is `all`.
TriggerMode fromWire(const QString &wire);
} // namespace triggermode

struct TriggerConfigAll {
    bool operator==(const TriggerConfigAll &) const { return true; }
};

struct TriggerConfigMention {
    QString botId;
    bool operator==(const TriggerConfigMention &other) const { return botId == other.botId; }
};

struct TriggerConfigKeywords {
    QStringList keywords;
    bool caseSensitive = false;
    bool operator==(const TriggerConfigKeywords &other) const {
        return caseSensitive == other.caseSensitive && keywords == other.keywords;
    }
};

// The configuration that belongs to a trigger mode; it travels as JSON inside the text field
// "trigger_config_json".
using TriggerConfig = std::variant<TriggerConfigAll, TriggerConfigMention, TriggerConfigKeywords>;

namespace triggerconfig {
// The mode a configuration's form stands for.
TriggerMode modeOf(const TriggerConfig &config);
// The mode's configuration with no data.
TriggerConfig emptyFor(TriggerMode mode);
// The compact JSON text sent as "trigger_config_json" (empty for `all`).
QString toJsonString(const TriggerConfig &config);
// Read by the mode, not by the JSON: bad, empty or non-object text reads as an empty object.
TriggerConfig fromJsonString(TriggerMode mode, const QString &text);
} // namespace triggerconfig

} // namespace vintorra

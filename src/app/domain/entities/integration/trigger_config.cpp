/*
 * Converts trigger modes and their configurations to and from the texts the service uses. The JSON
 * text does not name its mode, so fromJsonString has to be given one, and fromWire must run first
 * when both arrive as text. In the other direction modeOf derives the mode from the variant's
 * alternative, and wireValue turns it into text. Bad input degrades to defaults: an unknown mode
 * reads as `all`, and fields of the wrong type read as empty or false.
 */
#include "domain/entities/integration/trigger_config.h"

#include "core/utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vintorra {

namespace triggermode {

QString wireValue(TriggerMode mode) {
    switch (mode) {
    case TriggerMode::mention: return QStringLiteral("mention");
    case TriggerMode::keywords: return QStringLiteral("keywords");
    // Leaving the switch here gives `all` and values outside the enum the same final return; with
    // no default label, compilers can warn about a mode that has no case.
    case TriggerMode::all: break;
    }
    return QStringLiteral("all");
}

QString label(TriggerMode mode) {
    switch (mode) {
    case TriggerMode::mention: return QStringLiteral("Упоминание бота");
    case TriggerMode::keywords: return QStringLiteral("Ключевые слова");
    case TriggerMode::all: break;
    }
    return QStringLiteral("Все сообщения");
}

TriggerMode fromWire(const QString &wire) {
    if (wire == QLatin1StringView("all")) return TriggerMode::all;
    if (wire == QLatin1StringView("mention")) return TriggerMode::mention;
    if (wire == QLatin1StringView("keywords")) return TriggerMode::keywords;
    return TriggerMode::all;
}

} // namespace triggermode

namespace triggerconfig {

TriggerMode modeOf(const TriggerConfig &config) {
    if (std::holds_alternative<TriggerConfigKeywords>(config)) return TriggerMode::keywords;
    if (std::holds_alternative<TriggerConfigMention>(config)) return TriggerMode::mention;
    return TriggerMode::all;
}

TriggerConfig emptyFor(TriggerMode mode) {
    switch (mode) {
    case TriggerMode::keywords: return TriggerConfigKeywords{};
    case TriggerMode::mention: return TriggerConfigMention{};
    case TriggerMode::all: break;
    }
    return TriggerConfigAll{};
}

QString toJsonString(const TriggerConfig &config) {
    // Written by hand: QJsonObject sorts its keys, and the service's order puts "keywords" first.
    if (const auto *keywords = std::get_if<TriggerConfigKeywords>(&config)) {
        // QJsonDocument quotes and escapes the keywords, so only the outer frame is written by
        // hand. The two-argument arg() fills both places in one pass, which keeps a keyword such
        // as "50%2" intact; chained calls would replace the %2 inside it. The words a and b give
        // {"keywords":["a","b"],"case_sensitive":false}.
        const QByteArray list = QJsonDocument(QJsonArray::fromStringList(keywords->keywords)).toJson(QJsonDocument::Compact);
        return QStringLiteral("{\"keywords\":%1,\"case_sensitive\":%2}")
            .arg(QString::fromUtf8(list), keywords->caseSensitive ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (const auto *mention = std::get_if<TriggerConfigMention>(&config))
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"bot_id", mention->botId}}).toJson(QJsonDocument::Compact));
    return QString();
}

TriggerConfig fromJsonString(TriggerMode mode, const QString &text) {
    const QJsonObject object = json::parseObject(text.trimmed().toUtf8()).value_or(QJsonObject());
    switch (mode) {
    case TriggerMode::keywords: {
        TriggerConfigKeywords keywords;
        const QJsonValue list = object.value(QLatin1StringView("keywords"));
        if (list.isArray())
            for (const QJsonValue &item : list.toArray())
                if (item.isString()) keywords.keywords.append(item.toString());
        const QJsonValue flag = object.value(QLatin1StringView("case_sensitive"));
        // Needs a JSON boolean: the text "true" or the number 1 reads as false.
        keywords.caseSensitive = flag.isBool() && flag.toBool();
        return keywords;
    }
    case TriggerMode::mention: {
        const QJsonValue bot = object.value(QLatin1StringView("bot_id"));
        return TriggerConfigMention{bot.isString() ? bot.toString() : QString()};
    }
    case TriggerMode::all: break;
    }
    return TriggerConfigAll{};
}

} // namespace triggerconfig

} // namespace vintorra

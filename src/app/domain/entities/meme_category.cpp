/*
 * Reads a catalogue category from its JSON object; the values fill the struct by position, so
 * their order must match the fields.
 */
#include "domain/entities/meme_category.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace vintorra::json;

MemeCategory MemeCategory::fromJson(const QJsonObject &json) {
    return {stringOr(json, QLatin1StringView("id")), stringOr(json, QLatin1StringView("name")),
            stringOr(json, QLatin1StringView("emoji")), stringOr(json, QLatin1StringView("image_url"))};
}

} // namespace vintorra

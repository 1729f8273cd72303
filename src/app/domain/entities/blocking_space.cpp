/*
 * Reads one blocking space by position, so the three values must stay in the order of the struct's
 * fields.
 */
#include "domain/entities/blocking_space.h"

#include "core/utils/json_reader.h"

namespace vintorra {

BlockingSpace BlockingSpace::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    return BlockingSpace{stringOr(json, QLatin1StringView("space_id")), stringOr(json, QLatin1StringView("name")),
                         intTruncatedOr(json, QLatin1StringView("member_count"))};
}

} // namespace vintorra

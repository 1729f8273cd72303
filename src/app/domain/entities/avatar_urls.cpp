/*
 * Reads a picture's three addresses and picks one by display size.
 */
#include "domain/entities/avatar_urls.h"

#include "core/utils/json_reader.h"

namespace vintorra {

AvatarUrls AvatarUrls::fromJson(const QJsonObject &json) {
    using namespace json;
    return AvatarUrls{stringOr(json, QLatin1StringView("large")), stringOr(json, QLatin1StringView("medium")),
                      stringOr(json, QLatin1StringView("small"))};
}

// Returns a reference into this record, so it must not outlive it. At 100 with no medium address
// the answer is large, not small.
const QString &AvatarUrls::forSize(double size) const {
    if (size <= 48) return small.isEmpty() ? large : small;
    if (size <= 128) return medium.isEmpty() ? large : medium;
    return large;
}

} // namespace vintorra

#pragma once

#include <QString>

namespace vintorra {

// A space the signed-in user belongs to. (Grows into the full record with the spaces feature.)
struct Space {
    QString id;
    QString name;

    bool operator==(const Space &other) const = default;
};

} // namespace vintorra

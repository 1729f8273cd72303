#pragma once

#include "core/utils/json_reader.h"

#include <QJsonObject>

#include <stdexcept>

namespace vintorra::testing {

// A JSON object from literal text; a typo in a fixture fails loudly instead of reading as {}.
inline QJsonObject jsonObject(const char *text) {
    QString error;
    auto parsed = json::parseObject(QByteArray(text), &error);
    if (!parsed) throw std::invalid_argument(("bad JSON fixture: " + error).toStdString());
    return *parsed;
}

} // namespace vintorra::testing

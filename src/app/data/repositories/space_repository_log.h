#pragma once

#include "core/exceptions/api_exception.h"

#include <QJsonObject>
#include <QString>

// Log lines of the space repositories: errors with their failure and context, and debug lines.
namespace vintorra::repolog {

void error(const QString &message, const ApiException *failure = nullptr, const QJsonObject &context = {});
void debug(const QString &message);

} // namespace vintorra::repolog

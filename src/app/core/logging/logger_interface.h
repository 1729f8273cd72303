#pragma once

#include <QString>

namespace vintorra {

// The narrow logging view some services take (the state catch-up, for one).
class LoggerInterface {
public:
    virtual ~LoggerInterface() = default;
    virtual void logDebug(const QString &message) const = 0;
    virtual void logInfo(const QString &message) const = 0;
    virtual void logErrorMessage(const QString &message) const = 0;
};

} // namespace vintorra

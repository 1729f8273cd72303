#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// Hears which thread is open (none when it closes): the notifications area registers one, so that
// toasts for messages of the open thread are held back.
class ActiveThreadListener {
public:
    virtual ~ActiveThreadListener() = default;
    virtual void setActiveThread(const std::optional<QString> &threadId) = 0;
};

} // namespace vintorra

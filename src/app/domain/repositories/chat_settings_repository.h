/*
 * An asynchronous interface for stored chat settings: they are read together, while the Enter key
 * behavior is saved alone.
 */
#pragma once

#include "domain/entities/chat_settings.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

class ChatSettingsRepository {
public:
    virtual ~ChatSettingsRepository() = default;
    virtual QCoro::Task<ChatSettings> getSettings() = 0;
    virtual QCoro::Task<> saveEnterKeyBehavior(EnterKeyBehavior behavior) = 0;
};

} // namespace vintorra

#pragma once

#include "domain/entities/integration/interactive_action.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// Presses of bot controls and submissions of bot forms, sent over the service's HTTPS side. Each
// operation fails with a kind of ApiException.
class IntegrationInteractiveRepository {
public:
    virtual ~IntegrationInteractiveRepository() = default;
    virtual QCoro::Task<ButtonClickResponse> clickButton(ButtonClickRequest request) = 0;
    virtual QCoro::Task<ButtonClickResponse> submitModal(ModalSubmitRequest request) = 0;
};

} // namespace vintorra

#pragma once

#include "dev_service.h"
#include "families/space_store.h"

#include <functional>

namespace vintorra::devservice {

// Answers a request with what a store decided: a refusal (or a payload of the wrong JSON types) as the
// request's error, else the reply payload, and then each frame the change pushes to its users' session
// connections.
void answerWith(DevService &service, const ServiceRequest &request, const std::function<SpaceOutcome()> &decide);

// Sends each frame a change pushes to its users' session connections.
void pushAll(DevService &service, const QList<SpacePush> &pushes);

} // namespace vintorra::devservice

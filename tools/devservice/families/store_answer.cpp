/*
 * Turns a store's decision into exactly one answer, an error or a reply, and sends the frames of
 * an accepted change after that reply.
 */
#include "families/store_answer.h"

#include "core/utils/json_reader.h"

namespace vintorra::devservice {

void answerWith(DevService &service, const ServiceRequest &request, const std::function<SpaceOutcome()> &decide) {
    SpaceOutcome outcome;
    // Only a JsonTypeError becomes a refusal here; another exception from decide passes through
    // before anything is answered.
    try {
        outcome = decide();
    } catch (const json::JsonTypeError &e) {
        outcome = SpaceOutcome::refuse(QStringLiteral("invalid payload: ") + e.message());
    }
    if (outcome.refused()) return replyFailure(request, outcome.error);
    request.reply(outcome.payload);
    pushAll(service, outcome.pushes);
}

void pushAll(DevService &service, const QList<SpacePush> &pushes) {
    for (const SpacePush &push : pushes)
        for (const QString &userId : push.userIds) service.pushToUser(userId, push.type, push.payload);
}

} // namespace vintorra::devservice

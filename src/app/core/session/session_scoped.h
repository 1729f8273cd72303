#pragma once

#include <qcoro/qcorotask.h>

namespace vintorra {

// Something that keeps state belonging to the signed-in user: lists, caches, counters, stored
// keys, work started on their behalf. Every such object in the registry joins the SessionScope once,
// where its area module registers it; a registered one that did not join stops the start (see
// SessionScope). Deriving from this class is how the registry recognises one.
class SessionScoped {
public:
    virtual ~SessionScoped() = default;

    // Called at every sign-out, before the session ends: forget everything of the user who leaves
    // and drop the outcome of work started for them, so that whoever signs in next starts from
    // nothing. Throws what could not be done; the scope logs it and goes on with the others.
    virtual QCoro::Task<> resetForSignOut() = 0;
};

} // namespace vintorra

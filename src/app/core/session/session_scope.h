#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <typeindex>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The one list of everything a sign-out empties. Every object with per-user state joins it once, by
// name, when its area module registers it; every sign-out (the user's, the service ending the
// session, a start or sign-in whose session cannot be kept) runs `resetAll` before the session
// itself ends.
//
// Order: the reverse of joining, as the registry tears down: an object is emptied before the ones it
// was built on, so work that fills a store (a catch-up run, a holder's load) is stopped before the
// store is cleared and cannot refill it. Every reset runs even when an earlier one failed.
class SessionScope {
public:
    using Reset = std::function<QCoro::Task<>()>;

    struct Failure {
        QString participant;
        QString error;
    };

    // `covers`: the registry type the participant stands for, which start-up checks against the
    // registered types with per-user state. Joining a type twice is a programming error
    // (std::logic_error). `again`: the reset also runs once more when the views have closed (see
    // `resetLate`), for state a closing view may still write (a draft saved on close).
    enum class Pass { once, againAfterViewsClose };
    void join(QString name, std::type_index covers, Reset reset, Pass pass = Pass::once);
    // A participant that stands for no registry type (a fixture, a feature's hook).
    void join(QString name, Reset reset, Pass pass = Pass::once);

    // Runs every reset in the scope's order; answers the failures, each also logged.
    QCoro::Task<std::vector<Failure>> resetAll() const;
    // The second pass of the participants that asked for one (failures only logged).
    QCoro::Task<> resetLate() const;

    bool covers(std::type_index type) const;
    // In the order `resetAll` runs them.
    QStringList participantNames() const;

private:
    struct Participant {
        QString name;
        std::optional<std::type_index> covers;
        Reset reset;
        Pass pass;
    };
    static QCoro::Task<std::vector<Failure>> runAll(std::vector<Participant> participants);

    std::vector<Participant> m_participants;
};

} // namespace vintorra

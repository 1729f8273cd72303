/*
 * Holds the resets a sign-out runs and runs them one at a time, last joined first. resetAll passes
 * a copy of the whole list to runAll, resetLate a copy of the participants marked for a second
 * pass; runAll awaits each reset before it starts the next and turns exceptions into Failure
 * entries.
 */
#include "core/session/session_scope.h"

#include "core/exceptions/api_exception.h"

#include <QDebug>

#include <stdexcept>

namespace vintorra {

void SessionScope::join(QString name, std::type_index covers, Reset reset, Pass pass) {
    // The parameter hides the method of the same name, hence this->.
    if (this->covers(covers))
        throw std::logic_error(QStringLiteral("%1 joined the session scope twice").arg(name).toStdString());
    m_participants.push_back({std::move(name), covers, std::move(reset), pass});
}

void SessionScope::join(QString name, Reset reset, Pass pass) {
    m_participants.push_back({std::move(name), std::nullopt, std::move(reset), pass});
}

bool SessionScope::covers(std::type_index type) const {
    // A participant that joined without a type holds nullopt, which equals no type_index.
    for (const Participant &p : m_participants)
        if (p.covers == type) return true;
    return false;
}

QStringList SessionScope::participantNames() const {
    QStringList names;
    for (auto it = m_participants.crbegin(); it != m_participants.crend(); ++it) names << it->name;
    return names;
}

QCoro::Task<std::vector<SessionScope::Failure>> SessionScope::runAll(std::vector<Participant> participants) {
    // The copies live in this frame: a participant joining, or the scope going, meanwhile changes
    // nothing of this run.
    std::vector<Failure> failures;
    for (auto it = participants.rbegin(); it != participants.rend(); ++it) {
        try {
            // Called inside the try, so a reset that throws before it returns a task is recorded
            // like one that fails while awaited.
            QCoro::Task<> reset = it->reset();
            co_await std::move(reset);
        } catch (...) {
            failures.push_back({it->name, currentErrorText(std::current_exception())});
            qWarning().noquote() << "Sign-out: resetting" << it->name << "failed:" << failures.back().error;
        }
    }
    co_return failures;
}

QCoro::Task<std::vector<SessionScope::Failure>> SessionScope::resetAll() const { return runAll(m_participants); }

QCoro::Task<> SessionScope::resetLate() const {
    std::vector<Participant> again;
    for (const Participant &p : m_participants)
        if (p.pass == Pass::againAfterViewsClose) again.push_back(p);
    // The returned failures are dropped here because runAll has already logged them.
    co_await runAll(std::move(again));
}

} // namespace vintorra

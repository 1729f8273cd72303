#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <list>
#include <optional>
#include <unordered_map>

#include <qcoro/qcorotask.h>

namespace vintorra {

class Clock;
class GetSpaceMembersUseCase;

// Resolves the user name of a "from:@name" operator to a member's id, per space, remembering the
// answers: at most 30 spaces and 100 names per space, least recently used dropped first. A name that
// was not found is asked again once 60 s have passed (the member may have joined since); a failed
// look-up is not remembered at all.
class SearchAuthorResolver : public QObject {
    Q_OBJECT
public:
    static constexpr int kMembersPerLookup = 50;
    static constexpr int kNamesPerSpace = 100;
    static constexpr int kSpaces = 30;
    static constexpr qint64 kNotFoundLifetimeMs = 60'000;

    SearchAuthorResolver(GetSpaceMembersUseCase &members, Clock &clock, QObject *parent = nullptr)
        : QObject(parent), m_members(members), m_clock(clock) {}

    // The member's id, or none when no member's user name equals the name (any case). A resolver gone
    // during the look-up answers none.
    QCoro::Task<std::optional<QString>> resolve(QString spaceId, QString name);

private:
    struct Answer {
        QString lowerName;
        std::optional<QString> userId;
        QDateTime at;
    };
    struct SpaceNames {
        QString spaceId;
        std::list<Answer> names;  // least recently used first
    };
    SpaceNames &spaceEntry(const QString &spaceId);
    void remember(const QString &spaceId, Answer answer);

    GetSpaceMembersUseCase &m_members;
    Clock &m_clock;
    std::list<SpaceNames> m_spaces;  // least recently used first
};

} // namespace vintorra

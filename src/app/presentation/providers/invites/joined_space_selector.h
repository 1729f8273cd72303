#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the join flow needs of the space list: whether the user has spaces, reloading it, and
// making a joined space current. The spaces area binds it to SpacesProvider.
class JoinedSpaceSelector {
public:
    virtual ~JoinedSpaceSelector() = default;
    virtual bool hasSpaces() const = 0;
    virtual bool isLoading() const = 0;
    virtual QCoro::Task<> loadSpaces() = 0;
    virtual bool contains(const QString &spaceId) const = 0;
    virtual void select(const QString &spaceId) = 0;
};

} // namespace vintorra

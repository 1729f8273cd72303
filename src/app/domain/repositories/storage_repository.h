#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Small string values under fixed keys in the operating system's secure store. No caching, no
// namespacing: callers encode booleans as "true"/"false", numbers as decimal text, structures as JSON.
// (`remove` is the store's delete operation; `delete` is a C++ keyword.)
class StorageRepository {
public:
    virtual ~StorageRepository() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // As `read`, but a failure of the store reaches the caller instead of reading as no value: for
    // a caller that rewrites what it read, to whom an unreadable value is not an absent one.
    virtual QCoro::Task<std::optional<QString>> readOrFail(QString key) { return read(std::move(key)); }
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace vintorra

#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The backend of StorageRepository: small string values under plain keys. A key that was never
// written, or was removed, reads as no value; removing a missing key succeeds. Other failures of the
// store are thrown as they are.
class StorageAdapter {
public:
    virtual ~StorageAdapter() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The operating system's secure store, or, with the development flag, plain preferences (the secure
// store is then never opened).
std::unique_ptr<StorageAdapter> createStorageAdapter(bool isDevelopment);

} // namespace vintorra

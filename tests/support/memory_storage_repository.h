#pragma once

#include "domain/repositories/storage_repository.h"

#include <QHash>

#include <stdexcept>

namespace vintorra::testing {

// A StorageRepository kept in memory. Tests share one instance between "runs" to prove that a
// value survives a restart, and can make reads or writes fail.
class MemoryStorageRepository final : public StorageRepository {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (failReads) throw std::runtime_error("storage read failed");
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (failWrites) throw std::runtime_error("storage write failed");
        ++writeCount;
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    int writeCount = 0;
};

} // namespace vintorra::testing

#pragma once

#include "domain/repositories/storage_repository.h"

#include <QHash>
#include <QString>

#include <coroutine>
#include <deque>
#include <memory>

namespace vintorra {

class StorageAdapter;

// The one StorageRepository of the process, over a StorageAdapter.
//
// Operations on one key run one after the other in the order they were started, so the value
// written last is the value stored (a store completes jobs in any order) and a read started after
// a write sees it. A failed read is logged and reads as no value: callers at start-up treat a
// missing value as "not set", and an unreadable store must not stop the client. Write and delete
// failures reach the caller unchanged.
class StorageRepositoryImpl final : public StorageRepository {
public:
    explicit StorageRepositoryImpl(std::shared_ptr<StorageAdapter> adapter);
    ~StorageRepositoryImpl() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<std::optional<QString>> readOrFail(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    class KeyTurn;
    struct KeyQueue {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

    std::shared_ptr<StorageAdapter> m_adapter;
    QHash<QString, std::shared_ptr<KeyQueue>> m_queues;
};

} // namespace vintorra

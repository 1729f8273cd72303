#pragma once

#include "data/datasources/storage/storage_adapter.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <deque>

namespace vintorra::testing {

// StorageAdapter kept in memory, for tests. It can fail chosen operations and hold operations
// until the test completes them, in any order, as a real store may.
class InMemoryStorageAdapter final : public StorageAdapter {
public:
    QHash<QString, QString> values;
    // "read k", "write k=v", "remove k" in the order the operations started.
    QStringList started;

    // Operations on these keys throw (reads, writes and removes respectively).
    QSet<QString> failingReads, failingWrites, failingRemoves;

    // While holding, every operation waits until completeOldest/completeNewest/completeAll.
    void setHolding(bool on) { m_holding = on; }
    int heldCount() const { return static_cast<int>(m_held.size()); }
    void completeOldest();
    void completeNewest();
    void completeAll();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    struct Gate {
        InMemoryStorageAdapter *self;
        bool await_ready() const noexcept { return !self->m_holding; }
        void await_suspend(std::coroutine_handle<> h) { self->m_held.push_back(h); }
        void await_resume() const noexcept {}
    };
    bool m_holding = false;
    std::deque<std::coroutine_handle<>> m_held;
};

} // namespace vintorra::testing

/*
 * Keeps values in a hash and lets a test decide when each operation finishes. An operation notes
 * itself in started, waits at the Gate, then fails or touches the hash. With holding off the Gate
 * doesn't suspend; with it on, the coroutine handle queues until a complete call resumes it.
 */
#include "in_memory_storage_adapter.h"

#include <stdexcept>

namespace vintorra::testing {

void InMemoryStorageAdapter::completeOldest() {
    if (m_held.empty()) return;
    auto h = m_held.front();
    // Taken off the queue before resuming, because the resumed coroutine may start another held
    // operation and change the queue.
    m_held.pop_front();
    h.resume();
}

void InMemoryStorageAdapter::completeNewest() {
    if (m_held.empty()) return;
    auto h = m_held.back();
    m_held.pop_back();
    h.resume();
}

// Also drains operations that resumed coroutines add on the way.
void InMemoryStorageAdapter::completeAll() {
    while (!m_held.empty()) completeOldest();
}

QCoro::Task<std::optional<QString>> InMemoryStorageAdapter::read(QString key) {
    started << QStringLiteral("read %1").arg(key);
    co_await Gate{this};
    // Checked after the gate, so a test can still choose the outcome while the read is held.
    if (failingReads.contains(key)) throw std::runtime_error("keyring locked");
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> InMemoryStorageAdapter::write(QString key, QString value) {
    started << QStringLiteral("write %1=%2").arg(key, value);
    co_await Gate{this};
    if (failingWrites.contains(key)) throw std::runtime_error("keyring locked");
    values.insert(key, value);
}

QCoro::Task<> InMemoryStorageAdapter::remove(QString key) {
    started << QStringLiteral("remove %1").arg(key);
    co_await Gate{this};
    if (failingRemoves.contains(key)) throw std::runtime_error("keyring locked");
    values.remove(key);
}

} // namespace vintorra::testing

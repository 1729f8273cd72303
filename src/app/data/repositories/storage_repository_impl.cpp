#include "data/repositories/storage_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "data/datasources/storage/storage_adapter.h"

#include <QDebug>

namespace vintorra {

// Holds a key's turn from the moment it is granted until the operation ends (also by a failure),
// then hands it to the next waiting operation of that key.
class StorageRepositoryImpl::KeyTurn {
public:
    KeyTurn(StorageRepositoryImpl *owner, QString key) : m_owner(owner), m_key(std::move(key)) {
        auto &slot = owner->m_queues[m_key];
        if (!slot) slot = std::make_shared<KeyQueue>();
        m_queue = slot;
    }
    KeyTurn(const KeyTurn &) = delete;
    KeyTurn &operator=(const KeyTurn &) = delete;
    ~KeyTurn() {
        if (!m_held) return;
        if (m_queue->waiting.empty()) {
            m_queue->busy = false;
            if (m_owner->m_queues.value(m_key) == m_queue) m_owner->m_queues.remove(m_key);
            return;
        }
        // The turn passes straight on; the key stays busy.
        auto next = m_queue->waiting.front();
        m_queue->waiting.pop_front();
        next.resume();
    }

    // co_await turn.granted(): continues at once when the key is free, else when its turn comes.
    struct Granted {
        KeyTurn *turn;
        bool await_ready() const {
            if (turn->m_queue->busy) return false;
            turn->m_queue->busy = true;
            turn->m_held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) const { turn->m_queue->waiting.push_back(handle); }
        void await_resume() const { turn->m_held = true; }
    };
    Granted granted() { return Granted{this}; }

private:
    StorageRepositoryImpl *m_owner;
    QString m_key;
    std::shared_ptr<KeyQueue> m_queue;
    bool m_held = false;
};

StorageRepositoryImpl::StorageRepositoryImpl(std::shared_ptr<StorageAdapter> adapter) : m_adapter(std::move(adapter)) {}

StorageRepositoryImpl::~StorageRepositoryImpl() = default;

QCoro::Task<std::optional<QString>> StorageRepositoryImpl::read(QString key) {
    KeyTurn turn(this, key);
    co_await turn.granted();
    try {
        co_return co_await m_adapter->read(key);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Storage: read of \"%1\" failed, treating it as no value: %2")
                                    .arg(key, errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> StorageRepositoryImpl::readOrFail(QString key) {
    KeyTurn turn(this, key);
    co_await turn.granted();
    co_return co_await m_adapter->read(key);
}

QCoro::Task<> StorageRepositoryImpl::write(QString key, QString value) {
    KeyTurn turn(this, key);
    co_await turn.granted();
    co_await m_adapter->write(key, value);
}

QCoro::Task<> StorageRepositoryImpl::remove(QString key) {
    KeyTurn turn(this, key);
    co_await turn.granted();
    co_await m_adapter->remove(key);
}

} // namespace vintorra

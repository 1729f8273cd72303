#pragma once

#include "core/session/session_scoped.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vintorra {

QString demangledTypeName(const std::type_info &type);
QString demangledTypeName(std::type_index type);

// The process-wide registry of services, repositories, use cases and state holders, keyed by type.
// Factories run once, at the first lookup; their result is then cached. Objects live until the
// client shuts down, which resets the registry while the application object still lives (tests reset
// it between cases).
class ServiceLocator {
public:
    static ServiceLocator &instance();

    template <typename T>
    T &get() {
        const std::type_index key(typeid(T));
        if (auto it = m_singletons.find(key); it != m_singletons.end()) return *static_cast<T *>(it->second.get());
        if (auto it = m_factories.find(key); it != m_factories.end()) {
            // Copy before calling: the factory may register further types and rehash the table.
            auto create = it->second;
            std::shared_ptr<void> object = create();
            auto [stored, inserted] = m_singletons.emplace(key, std::move(object));
            if (inserted) m_creationOrder.push_back(key);
            return *static_cast<T *>(stored->second.get());
        }
        throw std::logic_error(QStringLiteral("Service %1 not registered. Make sure to register it in ServiceRegistry.")
                                   .arg(demangledTypeName(typeid(T)))
                                   .toStdString());
    }

    template <typename T>
    void registerSingleton(std::shared_ptr<T> object) {
        const std::type_index key(typeid(T));
        bool holdsUserState = std::is_base_of_v<SessionScoped, T>;
        // Also an implementation with per-user state registered under an interface that has none.
        if constexpr (std::is_polymorphic_v<T>) holdsUserState = holdsUserState || dynamic_cast<SessionScoped *>(object.get());
        noteUserState(key, holdsUserState);
        auto [it, inserted] = m_singletons.insert_or_assign(key, std::static_pointer_cast<void>(std::move(object)));
        if (inserted) m_creationOrder.push_back(key);
    }

    template <typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> create) {
        noteUserState(std::type_index(typeid(T)), std::is_base_of_v<SessionScoped, T>);
        m_factories[std::type_index(typeid(T))] = [create = std::move(create)]() -> std::shared_ptr<void> {
            return std::static_pointer_cast<void>(create());
        };
    }

    // The object if it exists already; a factory that has not run yet is not run.
    template <typename T>
    T *find() const {
        const auto it = m_singletons.find(std::type_index(typeid(T)));
        return it == m_singletons.end() ? nullptr : static_cast<T *>(it->second.get());
    }

    template <typename T>
    bool isRegistered() const {
        const std::type_index key(typeid(T));
        return m_singletons.count(key) || m_factories.count(key);
    }

    // The registered types whose objects keep per-user state (SessionScoped), by name.
    const std::unordered_map<std::type_index, QString> &userStateTypes() const { return m_userStateTypes; }

    // Forgets everything: at shutdown, and in tests so the next case starts from an empty registry.
    // Objects are destroyed in the reverse order of their creation, so nothing outlives what it
    // holds a reference to (a holder made from a client detaches from that client when destroyed).
    void reset();

    ~ServiceLocator() { reset(); }

private:
    void noteUserState(std::type_index key, bool holdsUserState) {
        if (holdsUserState) m_userStateTypes.insert_or_assign(key, demangledTypeName(key));
        else m_userStateTypes.erase(key);
    }

    std::unordered_map<std::type_index, std::shared_ptr<void>> m_singletons;
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> m_factories;
    std::vector<std::type_index> m_creationOrder;
    std::unordered_map<std::type_index, QString> m_userStateTypes;
};

template <typename T>
T &getIt() {
    return ServiceLocator::instance().get<T>();
}

} // namespace vintorra

#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vintorra::devservice {

// The devservice's stores, one per type: the core ones the service itself keeps (accounts, PINs,
// files) and the one each family adds (spaces, …). A family reaches another family's data through
// its store, looked up by type, so a check that crosses families ("is this user a member of that
// space?") asks the family that owns the answer.
//
//   SpaceStore &spaces = service.stores().create<SpaceStore>(service.accounts(), service.clock());
//   …
//   const SpaceStore &spaces = service.stores().get<SpaceStore>();  // in a family listed later
class StoreRegistry {
public:
    StoreRegistry() = default;
    StoreRegistry(const StoreRegistry &) = delete;
    StoreRegistry &operator=(const StoreRegistry &) = delete;
    // Later stores may refer to earlier ones: they go first.
    ~StoreRegistry() {
        while (!m_entries.empty()) m_entries.pop_back();
    }

    // Builds and keeps the store of this type; a second store of the same type is a wiring mistake.
    template <class Store, class... Args>
    Store &create(Args &&...args) {
        if (find<Store>()) throw std::logic_error(std::string("devservice: a second store of type ") + typeid(Store).name());
        auto store = std::make_shared<Store>(std::forward<Args>(args)...);
        Store &out = *store;
        m_entries.push_back(Entry{std::type_index(typeid(Store)), std::move(store)});
        return out;
    }

    template <class Store>
    Store *find() const {
        for (const Entry &entry : m_entries)
            if (entry.type == std::type_index(typeid(Store))) return static_cast<Store *>(entry.store.get());
        return nullptr;
    }

    // The store of this type; fails when no family created it (yet): the family that uses it is
    // listed before the one that owns it, or the owner is missing from the list.
    template <class Store>
    Store &get() const {
        if (Store *store = find<Store>()) return *store;
        throw std::logic_error(std::string("devservice: no store of type ") + typeid(Store).name() +
                               " (is its family listed before the families that use it?)");
    }

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> store;
    };
    std::vector<Entry> m_entries;
};

} // namespace vintorra::devservice

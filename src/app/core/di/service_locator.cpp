/*
 * Provides the readable type names used in registry errors, the process-wide registry instance,
 * and its ordered teardown.
 */
#include "core/di/service_locator.h"

#include <cxxabi.h>

#include <cstdlib>

namespace vintorra {

QString demangledTypeName(const std::type_info &type) { return demangledTypeName(std::type_index(type)); }

QString demangledTypeName(std::type_index type) {
    int status = 0;
    // The demangler allocates the buffer with malloc, so it is released with free, which accepts
    // null. On failure the raw type name is used.
    char *raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && raw ? QString::fromLatin1(raw) : QString::fromLatin1(type.name());
    std::free(raw);
    name.replace(QLatin1String("vintorra::"), QString());
    return name;
}

ServiceLocator &ServiceLocator::instance() {
    static ServiceLocator locator;
    return locator;
}

void ServiceLocator::reset() {
    // Destroy outside the tables: a destructor may look something up.
    auto singletons = std::move(m_singletons);
    auto factories = std::move(m_factories);
    auto order = std::move(m_creationOrder);
    // A moved-from container has unspecified contents, so clearing guarantees empty tables before
    // any destructor runs.
    m_singletons.clear();
    m_factories.clear();
    m_creationOrder.clear();
    m_userStateTypes.clear();
    // Dependencies are created before their users, so walking backwards releases users first.
    for (auto key = order.rbegin(); key != order.rend(); ++key) {
        if (auto it = singletons.find(*key); it != singletons.end()) it->second.reset();
    }
}

} // namespace vintorra

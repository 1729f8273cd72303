#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace vintorra::devservice {

class DevService;

// One family of requests (auth, users, presence, files, spaces, …): it installs its request handlers,
// HTTP routes and connection hooks on the service. Each family lives in its own file under
// families/ and registers itself with VINTORRA_DEVSERVICE_FAMILY, so adding a family touches no
// other file.
class ServiceFamily {
public:
    virtual ~ServiceFamily() = default;
    virtual void install(DevService &service) = 0;
};

using ServiceFamilyFactory = std::function<std::unique_ptr<ServiceFamily>()>;

// Called from static initialisers; returns true so the result can initialise a constant.
bool registerServiceFamily(ServiceFamilyFactory factory);
const std::vector<ServiceFamilyFactory> &registeredServiceFamilies();

} // namespace vintorra::devservice

#define VINTORRA_DEVSERVICE_FAMILY_JOIN2(a, b) a##b
#define VINTORRA_DEVSERVICE_FAMILY_JOIN(a, b) VINTORRA_DEVSERVICE_FAMILY_JOIN2(a, b)
// At namespace scope in the family's .cpp: VINTORRA_DEVSERVICE_FAMILY(AuthFamily)
#define VINTORRA_DEVSERVICE_FAMILY(Class)                                                                  \
    [[maybe_unused]] static const bool VINTORRA_DEVSERVICE_FAMILY_JOIN(registered_family_, __LINE__) =     \
        ::vintorra::devservice::registerServiceFamily([] { return std::make_unique<Class>(); })

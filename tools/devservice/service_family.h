#pragma once

namespace vintorra::devservice {

class DevService;

// One family of requests (auth, spaces, presence, files, …): it installs its request handlers, HTTP
// routes and connection hooks on the service, and creates its store in the service's registry when
// it keeps data of its own. Families are installed in the fixed order of `standardFamilies()`
// (families/families.cpp); in `install` a family may look up the stores of the families before it.
class ServiceFamily {
public:
    virtual ~ServiceFamily() = default;
    virtual void install(DevService &service) = 0;
};

} // namespace vintorra::devservice

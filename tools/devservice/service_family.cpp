#include "service_family.h"

namespace vintorra::devservice {

namespace {
// A function-local static: families register from other files' static initialisers, whose order
// relative to this file is unspecified.
std::vector<ServiceFamilyFactory> &families() {
    static std::vector<ServiceFamilyFactory> list;
    return list;
}
} // namespace

bool registerServiceFamily(ServiceFamilyFactory factory) {
    families().push_back(std::move(factory));
    return true;
}

const std::vector<ServiceFamilyFactory> &registeredServiceFamilies() { return families(); }

} // namespace vintorra::devservice

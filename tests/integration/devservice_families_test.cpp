// How the devservice's families find each other's stores: by type, in the order of the family list.
#include "dev_service.h"
#include "families/families.h"
#include "families/space_store.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

TEST(DevServiceFamilies, EachFamilyFindsTheStoresOfTheFamiliesListedBeforeIt) {
    ManualClock clock;
    DevService service(clock);
    StoreRegistry &stores = service.stores();
    EXPECT_EQ(&stores.get<AccountStore>(), &service.accounts());
    EXPECT_EQ(&stores.get<FileStore>(), &service.files());
    ASSERT_NE(stores.find<SpaceStore>(), nullptr) << "the space family keeps its store in the registry";
    EXPECT_THROW(stores.create<SpaceStore>(service.accounts(), clock), std::logic_error) << "one store per type";
}

TEST(DevServiceFamilies, AFamilyListedBeforeTheStoreItNeedsFailsAtStart) {
    ManualClock clock;
    std::vector<std::unique_ptr<ServiceFamily>> families;
    families.push_back(makeUserFamily());  // asks the space store whether people share a space
    families.push_back(makeSpaceFamily());
    EXPECT_THROW(DevService(clock, std::move(families)), std::logic_error);
}

// The real main screen of a signed-in owner of one space: every area registered as at start-up,
// the application's page stack, the devservice on loopback. Time is a ManualClock; only loopback
// I/O runs on the event loop.
#pragma once

#include "composed_app.h"
#include "devservice_test_fixture.h"

#include "support/qml_harness.h"

namespace vintorra::testing {

class OwnerOnMainScreen : public ::testing::Test, public ComposedApp {
protected:
    devservice::DevService service{clock};
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        devservice::DevUser &owner = newVerifiedUser(service, "owner");
        shareASpace(service, owner.id, {});
        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        ASSERT_TRUE(harness->showsSoon("spaceSelector"));
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }
};

} // namespace vintorra::testing

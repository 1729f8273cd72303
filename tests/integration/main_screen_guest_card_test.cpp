// The card of a call guest on the real main screen: every area registered as at start-up, the
// application's page stack, the devservice on loopback. The card is made only when the call side
// asks for it (a guest's name tapped), opens with the name it was given and closes by its button.
// Time is a ManualClock; only loopback I/O runs on the event loop.
#include "composed_app.h"
#include "devservice_test_fixture.h"

#include "presentation/widgets/calls/guest_participant_sheets.h"
#include "support/qml_harness.h"

#include <QQuickItem>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class GuestCardOnMainScreenTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        DevUser &owner = newVerifiedUser(service, "owner");
        shareASpace(service, owner.id, {});
        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        ASSERT_TRUE(harness->showsSoon("spaceSelector"));
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }

    QString shownName() {
        QQuickItem *name = harness->find("participantInfoName");
        return name ? name->property("text").toString() : QString();
    }
};

TEST_F(GuestCardOnMainScreenTest, TheCardIsMadeWhenAskedForAndOpensForEachGuest) {
    EXPECT_EQ(harness->find("participantInfoName"), nullptr) << "no card before a guest is tapped";
    auto &sheets = locator.get<GuestParticipantSheets>();

    for (const QString &guest : {QStringLiteral("Гость Анна"), QStringLiteral("Гость Борис")}) {
        SCOPED_TRACE(guest.toStdString());
        Q_EMIT sheets.guestSheetRequested("g_" + guest.right(4), guest);
        ASSERT_TRUE(harness->showsSoon("participantInfoName")) << "the card opens";
        EXPECT_EQ(shownName(), guest) << "the call knows no name: the one given stands in";
        harness->click("participantInfoClose");
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return !harness->isShown("participantInfoName");
        })) << "its button closes it";
    }
}

} // namespace

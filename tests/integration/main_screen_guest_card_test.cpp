// The card of a call guest on the real main screen (main_screen_fixture.h). The card is made only
// when the call side asks for it (a guest's name tapped), opens with the name it was given and
// closes by its button.
#include "main_screen_fixture.h"

#include "presentation/widgets/calls/guest_participant_sheets.h"

#include <QQuickItem>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class GuestCardOnMainScreenTest : public OwnerOnMainScreen {
protected:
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

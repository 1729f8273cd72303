/*
 * Checks the decision taken while the program starts: decideGate turns the state of the session
 * and of the space list into a page, a message, a route and two follow-up flags, and
 * spaceLoadErrorMessage words a failed load for the user. The cases are plain values built in a
 * table, so no service, event loop or window is needed. One loop compares the whole decision for
 * each row, which means a new routing rule is covered by adding a row.
 */
#include "presentation/navigation/startup_gate_routing.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

using Page = GateDecision::Page;
using Route = GateDecision::Route;

// The fields besides the state keep GateInput's own defaults, so each case below sets just what it
// is about.
GateInput signedIn() {
    GateInput in;
    in.state = SessionState::Authenticated;
    return in;
}

// The first two fields label and feed a row; the rest mirror GateDecision, field by field.
struct GateCase {
    const char *name;
    GateInput input;
    Page page;
    QString message;
    Route route;
    bool markSpacesLoaded;
    bool requestSpaces;
};

GateCase make(const char *name, GateInput in, Page page, QString message, Route route = Route::None,
              bool mark = false, bool request = false) {
    // The braces fill GateCase in declaration order, and the last two values are both bool:
    // swapping those fields in the struct would still compile and silently exchange the
    // expectations.
    return {name, in, page, std::move(message), route, mark, request};
}

std::vector<GateCase> cases() {
    std::vector<GateCase> out;
    GateInput in;
    in.state = SessionState::ConnectionFailure;
    out.push_back(make("connectionFailure", in, Page::Loading, "Loading...", Route::ConnectionFailure));
    // The four rows share one name, so a failure trace doesn't tell which state broke.
    for (const SessionState s : {SessionState::Initial, SessionState::Checking, SessionState::Authenticating,
                                 SessionState::Unauthenticated}) {
        in = {};
        in.state = s;
        // Spaces count as loaded here to show that the session is judged first: with a signed-in
        // state the same flag opens Main.
        in.spacesLoaded = true;
        out.push_back(make("notSignedIn", in, Page::Loading, "Loading...", Route::Welcome));
    }
    in = signedIn();
    // Waiting for verification outranks loaded spaces. Without this flag the row would match the
    // later one that expects Main.
    in.waitsForVerification = true;
    in.spacesLoaded = true;
    in.spaceCount = 2;
    out.push_back(make("unverifiedNewUserGoesToRegistrationEvenWithSpaces", in, Page::Loading, "Loading...",
                       Route::Registration));
    in = signedIn();
    in.isCheckingInvitations = true;
    out.push_back(make("checkingInvitations", in, Page::Loading, "Checking invitations..."));
    in = signedIn();
    in.waitingForActivation = true;
    out.push_back(make("activatingInvitations", in, Page::Loading, "Activating invitations..."));
    in = signedIn();
    out.push_back(make("emptyListIsRequestedOnce", in, Page::Loading, "Loading...", Route::None, false, true));
    // The input isn't reset, so this is the previous row plus one flag. The page stays the same
    // and just the request goes away, which keeps repeated decisions from loading the list again.
    in.spacesLoadRequested = true;
    out.push_back(make("alreadyRequested", in, Page::Loading, "Loading..."));
    in = signedIn();
    in.spacesLoading = true;
    out.push_back(make("loadingSpaces", in, Page::Loading, "Loading spaces..."));
    in = signedIn();
    in.spaceCount = 3;
    // Three spaces with no loaded flag: the decision asks for the list to be marked as loaded
    // instead of requesting it, and still answers Loading this time.
    out.push_back(make("spacesArrivedBeforeTheGate", in, Page::Loading, "Loading...", Route::None, true, false));
    in = signedIn();
    in.spacesError = "Bad Gateway";
    out.push_back(make("errorWhileEmpty", in, Page::Error, "Server error while loading spaces. Please try again later."));
    in = signedIn();
    // The error matters just while nothing is loaded; here it is dropped and the message is empty.
    in.spacesLoaded = true;
    in.spacesError = "socket closed";
    out.push_back(make("errorWithSpacesLoadedShowsMain", in, Page::Main, ""));
    in = signedIn();
    in.spacesLoaded = true;
    out.push_back(make("loadedShowsMainEvenWithoutSpaces", in, Page::Main, ""));
    // Builds on the row before, with spacesLoaded still true, so a reload doesn't bring the
    // loading page back.
    in.spacesLoading = true;
    out.push_back(make("aLaterLoadKeepsTheMainScreen", in, Page::Main, ""));
    return out;
}

TEST(StartupGateRouting, Table) {
    for (const GateCase &c : cases()) {
        const GateDecision d = decideGate(c.input);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.page, c.page);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.route, c.route);
        EXPECT_EQ(d.markSpacesLoaded, c.markSpacesLoaded);
        EXPECT_EQ(d.requestSpaces, c.requestSpaces);
    }
}

TEST(StartupGateRouting, SpaceErrorMapping) {
    // Matching ignores case and surrounding blanks. "Gateway Timeout" gets the server text
    // although it contains "timeout", so the gateway wording must win over the general timeout
    // rule; text that fits no group falls to the last message.
    const std::pair<const char *, const char *> table[] = {
        {"Gateway Timeout", "Server error while loading spaces. Please try again later."},
        {"  INTERNAL SERVER ERROR ", "Server error while loading spaces. Please try again later."},
        {"Service Unavailable", "Server error while loading spaces. Please try again later."},
        {"Request timeout after 45s", "The server is taking too long to respond. Please try again later."},
        {"Connection refused", "Network issue while loading spaces. Please check your connection and retry."},
        {"network unreachable", "Network issue while loading spaces. Please check your connection and retry."},
        {"socket hang up", "Network issue while loading spaces. Please check your connection and retry."},
        {"forbidden", "Failed to load spaces. Please retry."},
    };
    for (const auto &[error, expected] : table) EXPECT_EQ(spaceLoadErrorMessage(error), expected) << error;
}

} // namespace

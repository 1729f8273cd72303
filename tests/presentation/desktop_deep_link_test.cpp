/*
 * Follows an invite link from raw text to its announcement in the program. A table of inputs
 * checks the parser by itself. The handler tests then feed links through initialize() or through
 * the named method channel, and read the outcome in two places: the events seen on the bus, and
 * the single pending invite that the handler keeps. An event carries the token and a flag that
 * tells links given at start from links that arrive later.
 */
#include "core/events/event_bus.h"
#include "domain/events/space_events.h"
#include "platform/method_channel.h"
#include "presentation/navigation/desktop_deep_link_handler.h"
#include "presentation/navigation/desktop_deep_link_parser.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;

namespace {

// One row of the table. An empty token means that the parser must refuse the input. The name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands.
struct ParseCase {
    const char *name;
    QString input;
    std::optional<QString> token;
};

class InviteParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(InviteParseTest, AcceptsOnlyInviteLinksWithAServiceToken) {
    const ParseCase &c = GetParam();
    const auto link = DesktopDeepLinkParser::parseInvite(c.input);
    // A refused input ends here, because there is no token to compare. The message reads the token
    // only if a link did come back.
    if (!c.token) {
        EXPECT_FALSE(link.has_value()) << "token: " << (link ? link->token.toStdString() : "");
        return;
    }
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->token, *c.token);
    // The raw link loses its outer blanks and nothing else: for "queryIgnored" the token is
    // abcdef12, while rawUri still ends in "?src=mail".
    EXPECT_EQ(link->rawUri, c.input.trimmed());
}

// The path is decoded twice: %2561 becomes %61 and then "a", which gives abcdef12. Blanks around
// the token are trimmed after that, so %2520 at both ends is accepted, while a blank inside is
// refused. The checks apply to the decoded text: %2500 ends as a NUL and %2E%2E as "..", and both
// are refused, as is %25zz, whose first decoding leaves the invalid escape %zz. For length, 128
// characters pass and 129 do not.
INSTANTIATE_TEST_SUITE_P(
    Links, InviteParseTest,
    ::testing::Values(
        ParseCase{"plain", "quorvalin://invite/AbC123xyz", QString("AbC123xyz")},
        ParseCase{"capitalSchemeAndHost", "QUORVALIN://INVITE/AbC123xyz", QString("AbC123xyz")},
        ParseCase{"surroundingBlanks", "  quorvalin://invite/tok_en-42 \n", QString("tok_en-42")},
        ParseCase{"encodedBlanksAroundToken", "quorvalin://invite/%20abcdef12%20", QString("abcdef12")},
        ParseCase{"doubleEncoded", "quorvalin://invite/%2561bcdef12", QString("abcdef12")},
        ParseCase{"doubleEncodedBlanks", "quorvalin://invite/%2520abcdef12%2520", QString("abcdef12")},
        ParseCase{"queryIgnored", "quorvalin://invite/abcdef12?src=mail", QString("abcdef12")},
        ParseCase{"otherHost", "quorvalin://join/abcdef12", std::nullopt},
        ParseCase{"otherScheme", "https://invite/abcdef12", std::nullopt},
        ParseCase{"noToken", "quorvalin://invite/", std::nullopt},
        ParseCase{"emptyPath", "quorvalin://invite", std::nullopt},
        ParseCase{"twoSegments", "quorvalin://invite/abcdef12/more", std::nullopt},
        ParseCase{"trailingSlash", "quorvalin://invite/abcdef12/", std::nullopt},
        ParseCase{"encodedSlashMakesNoSegment", "quorvalin://invite/abc%2Fdef12", std::nullopt},
        ParseCase{"dotDot", "quorvalin://invite/..", std::nullopt},
        ParseCase{"encodedDotDot", "quorvalin://invite/%2E%2E", std::nullopt},
        ParseCase{"controlCharacter", "quorvalin://invite/abc%0Adef12", std::nullopt},
        ParseCase{"nulCharacter", "quorvalin://invite/abcdef12%2500", std::nullopt},
        ParseCase{"blankInside", "quorvalin://invite/abc%20def12", std::nullopt},
        ParseCase{"nonAscii", "quorvalin://invite/%D0%B0bcdef12", std::nullopt},
        ParseCase{"brokenSecondEncoding", "quorvalin://invite/abc%25zzdef", std::nullopt},
        ParseCase{"tooShort", "quorvalin://invite/abc", std::nullopt},
        ParseCase{"tooLong", "quorvalin://invite/" + QString(129, 'a'), std::nullopt},
        ParseCase{"longestAllowed", "quorvalin://invite/" + QString(128, 'a'), QString(128, 'a')},
        ParseCase{"blankText", "   ", std::nullopt},
        ParseCase{"notAUri", "quorvalin://invite/abc def12", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

// Member order matters here: the bus exists before the handler and the subscription that use it,
// and the event list before the subscription whose callback appends to it. Destruction runs the
// other way round.
class DesktopDeepLinkHandlerTest : public ::testing::Test {
protected:
    // Releases the handler while the other members are still alive. A test that has already reset
    // it is no problem, since resetting an empty unique_ptr does nothing.
    void TearDown() override { handler.reset(); }
    // Pumps the event loop first, so that queued deliveries are in the list. The list is not
    // emptied between calls, so its size counts the events of the whole test.
    QList<std::pair<QString, bool>> received() {
        pumpEvents();
        return events;
    }
    EventBus bus;
    std::unique_ptr<DesktopDeepLinkHandler> handler = std::make_unique<DesktopDeepLinkHandler>(bus);
    QList<std::pair<QString, bool>> events;
    Subscription subscription = bus.on<SpaceInviteDeepLinkReceivedEvent>(
        nullptr, [this](const SpaceInviteDeepLinkReceivedEvent &e) { events.append({e.token, e.isInitial}); });
};

// The handler keeps one pending invite, and a later link replaces it, although each link has its
// own event. "--verbose" is not a link and is passed over.
TEST_F(DesktopDeepLinkHandlerTest, TwoLinksOnTheCommandLineGiveTwoEventsAndTheSecondStaysPending) {
    runTask(handler->initialize({"--verbose", "quorvalin://invite/first111", "quorvalin://invite/second22"}));
    const auto got = received();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], std::make_pair(QString("first111"), true));
    EXPECT_EQ(got[1], std::make_pair(QString("second22"), true));
    ASSERT_TRUE(handler->pendingInvite().has_value());
    EXPECT_EQ(handler->pendingInvite()->token, "second22");
}

TEST_F(DesktopDeepLinkHandlerTest, SecondInitializeDoesNothing) {
    runTask(handler->initialize({"quorvalin://invite/first111"}));
    runTask(handler->initialize({"quorvalin://invite/second22"}));
    // One event after both calls shows that the second call announced nothing, and the pending
    // token shows that it stored nothing either.
    EXPECT_EQ(received().size(), 1);
    EXPECT_EQ(handler->pendingInvite()->token, "first111");
}

// The caller names the token it is done with. A token that is not the pending one leaves the
// invite in place, so finishing with an older link cannot drop a newer one.
TEST_F(DesktopDeepLinkHandlerTest, ClearPendingInviteOnlyForItsToken) {
    runTask(handler->initialize({"quorvalin://invite/first111"}));
    handler->clearPendingInvite("other123");
    ASSERT_TRUE(handler->pendingInvite().has_value());
    handler->clearPendingInvite("first111");
    EXPECT_FALSE(handler->pendingInvite().has_value());
}

TEST_F(DesktopDeepLinkHandlerTest, ChannelLinksArriveAsLaterLinks) {
    // Started without arguments, so the one event counted below can come only from the channel.
    runTask(handler->initialize({}));
    // The channel is found by its name: this separate object reaches the handler that initialize()
    // installed.
    const MethodChannel channel(DesktopDeepLinkHandler::kChannelName);
    runTask(channel.invokeMethod("onDeepLink", QString("quorvalin://invite/fromchannel")));
    // A missing argument and a refused link are ignored, not errors.
    runTask(channel.invokeMethod("onDeepLink"));
    runTask(channel.invokeMethod("onDeepLink", QString("quorvalin://invite/..")));
    const auto got = received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], std::make_pair(QString("fromchannel"), false));
    EXPECT_EQ(handler->pendingInvite()->token, "fromchannel");
}

TEST_F(DesktopDeepLinkHandlerTest, UnknownChannelMethodIsNotImplementedAndHandlerStays) {
    runTask(handler->initialize({}));
    const MethodChannel channel(DesktopDeepLinkHandler::kChannelName);
    try {
        // An error raised on the channel comes out of runTask() as an exception, which is why the
        // test can catch it here.
        runTask(channel.invokeMethod("openSomething", QString("x")));
        FAIL() << "expected an error";
    } catch (const MethodChannelException &e) {
        EXPECT_EQ(e.code(), "not_implemented");
        EXPECT_EQ(e.message(), "Unknown desktop deep link method: openSomething");
    }
    // The failed call does not uninstall the handler, so later links can still arrive.
    EXPECT_TRUE(channel.hasHandler());
}

TEST_F(DesktopDeepLinkHandlerTest, ReleasingTheHandlerUninstallsTheChannel) {
    runTask(handler->initialize({}));
    // The installed callback must go with its object, or a call by that name could reach a handler
    // that no longer exists.
    handler.reset();
    const MethodChannel channel(DesktopDeepLinkHandler::kChannelName);
    EXPECT_FALSE(channel.hasHandler());
}

} // namespace

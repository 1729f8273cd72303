/*
 * Maps a snapshot of the session and the space list to a page, a route and two follow-up flags.
 * Nothing is carried out here; the caller acts on the returned decision. The checks in decideGate
 * run by precedence and the first that returns wins, so session problems hide invitation steps,
 * and those hide the state of the spaces.
 */
#include "presentation/navigation/startup_gate_routing.h"

namespace vintorra {

namespace {
// Fills in only the page and the message, so a route or flag already set in the passed decision
// survives.
GateDecision loading(const char *message, GateDecision decision = {}) {
    decision.page = GateDecision::Page::Loading;
    decision.message = QString::fromLatin1(message);
    return decision;
}
} // namespace

GateDecision decideGate(const GateInput &in) {
    if (in.state == SessionState::ConnectionFailure) {
        GateDecision d;
        d.route = GateDecision::Route::ConnectionFailure;
        return loading("Loading...", d);
    }
    if (in.state != SessionState::Authenticated) {
        GateDecision d;
        d.route = GateDecision::Route::Welcome;
        return loading("Loading...", d);
    }
    if (in.waitsForVerification) {
        GateDecision d;
        d.route = GateDecision::Route::Registration;
        return loading("Loading...", d);
    }
    if (in.isCheckingInvitations) return loading("Checking invitations...");
    if (in.waitingForActivation) return loading("Activating invitations...");

    GateDecision d;
    // The page is still Loading in this pass, because spacesLoaded is false in the input; Main
    // follows once a later input carries the flag.
    if (!in.spacesLoaded && in.spaceCount > 0 && !in.spacesLoading) d.markSpacesLoaded = true;
    // spacesLoadRequested keeps repeated evaluations from asking again before the load has visibly
    // started.
    if (!in.spacesLoaded && !in.spacesLoading && in.spaceCount == 0 && in.spacesError.isEmpty() &&
        !in.spacesLoadRequested) {
        d.requestSpaces = true;
    }
    // Once the main screen has been shown, a later load (a reconnection, a space being created) keeps
    // it: swapping it for the loading page would drop everything on it, the first-space page's
    // picture upload included.
    if (in.spacesLoading && !in.spacesLoaded) return loading("Loading spaces...", d);
    // An error counts only while the list is empty: with two spaces and an error text, the list is
    // marked as loaded instead.
    if (!in.spacesLoaded && in.spaceCount == 0 && !in.spacesError.isEmpty()) {
        d.page = GateDecision::Page::Error;
        d.message = spaceLoadErrorMessage(in.spacesError);
        return d;
    }
    if (in.spacesLoaded) {
        d.page = GateDecision::Page::Main;
        return d;
    }
    return loading("Loading...", d);
}

QString spaceLoadErrorMessage(const QString &errorText) {
    const QString text = errorText.trimmed().toLower();
    const auto containsAny = [&](std::initializer_list<const char *> words) {
        for (const char *w : words) {
            if (text.contains(QLatin1String(w))) return true;
        }
        return false;
    };
    // Must come before the plain "timeout" test, which "gateway timeout" would also match.
    // Likewise "connection timeout" gets the timeout message, not the network one.
    if (containsAny({"internal server error", "service unavailable", "bad gateway", "gateway timeout"})) {
        return QStringLiteral("Server error while loading spaces. Please try again later.");
    }
    if (containsAny({"timeout"})) return QStringLiteral("The server is taking too long to respond. Please try again later.");
    if (containsAny({"network", "connection", "socket"})) {
        return QStringLiteral("Network issue while loading spaces. Please check your connection and retry.");
    }
    return QStringLiteral("Failed to load spaces. Please retry.");
}

} // namespace vintorra

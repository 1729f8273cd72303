/*
 * Scripting calls turn into per-type handlers installed with handle(), which answer, hold, ignore
 * or disconnect through the ServiceRequest they are given. Held requests wait in a queue per type
 * until releaseHeld answers them. Pushes and session closes choose their connection at the moment
 * of the call and do nothing when there is none, so a test waits for its connection first. The
 * handshake modes act earlier, through the accepting switch and upgradeRefusal.
 */
#include "fake_service.h"

#include "async_helpers.h"

#include <QUrlQuery>
#include <QUuid>

namespace vintorra::testing {

FakeService::FakeService(QObject *parent) : WsServiceHost(parent) {
    // qFatal ends the process, so no test goes on against a service it cannot reach.
    if (!listen()) qFatal("FakeService: cannot listen on loopback");
}

void FakeService::replyWith(const QString &type, const QJsonObject &payload, const QString &suffix) {
    handle(type, [type, payload, suffix](const ServiceRequest &r) { r.replyAs(type + suffix, payload); });
}

void FakeService::replyError(const QString &type, const QString &message, const QJsonObject &extra) {
    handle(type, [message, extra](const ServiceRequest &r) { r.replyError(message, extra); });
}

void FakeService::replyWithoutId(const QString &type, const QJsonObject &payload, const QString &suffix) {
    handle(type, [type, payload, suffix](const ServiceRequest &r) {
        r.send(QJsonObject{{"type", type + suffix}, {"payload", payload}});
    });
}

void FakeService::replyWithWrongId(const QString &type, const QJsonObject &payload, const QString &suffix) {
    handle(type, [type, payload, suffix](const ServiceRequest &r) {
        r.send(QJsonObject{{"type", type + suffix},
                           {"request_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"payload", payload}});
    });
}

void FakeService::holdReplies(const QString &type, const QJsonObject &payload) {
    // The payload is looked up at release, so a second call for the same type also changes the
    // answer of requests already held.
    m_heldPayload.insert(type, payload);
    handle(type, [this, type](const ServiceRequest &r) { m_held[type].append(r); });
}

int FakeService::releaseHeld(const QString &type, int count) {
    QList<ServiceRequest> &queue = m_held[type];
    int answered = 0;
    // With three held, a count of 2 answers the two oldest and returns 2; 0 answers none.
    while (!queue.isEmpty() && (count < 0 || answered < count)) {
        queue.takeFirst().reply(m_heldPayload.value(type));
        ++answered;
    }
    return answered;
}

int FakeService::heldCount(const QString &type) const { return static_cast<int>(m_held.value(type).size()); }

void FakeService::noReply(const QString &type) {
    handle(type, [](const ServiceRequest &) {});
}

void FakeService::closeOnRequest(const QString &type, bool abort) {
    handle(type, [abort](const ServiceRequest &r) {
        if (auto *c = r.connection()) abort ? c->abort() : c->close();
    });
}

ServiceConnection *FakeService::pushTarget() const {
    if (auto *s = sessionConnection()) return s;
    const auto open = openConnections();
    return open.isEmpty() ? nullptr : open.last();
}

void FakeService::push(const QJsonObject &frame) {
    if (auto *c = pushTarget()) c->sendFrame(frame);
}

void FakeService::pushEvent(const QString &type, const QJsonObject &payload, std::optional<qint64> seq,
                            std::optional<qint64> userSeq) {
    QJsonObject frame{{"type", type}, {"payload", payload}};
    // Presence decides, not the value: a seq of 0 is sent, an absent one leaves the key out.
    if (seq) frame.insert("seq", *seq);
    if (userSeq) frame.insert("user_seq", *userSeq);
    push(frame);
}

void FakeService::pushText(const QString &text) {
    if (auto *c = pushTarget()) c->sendText(text);
}

void FakeService::pushBinary(const QByteArray &bytes) {
    if (auto *c = pushTarget()) c->sendBinary(bytes);
}

void FakeService::closeSession(QWebSocketProtocol::CloseCode code) {
    if (auto *c = sessionConnection()) c->close(code);
}

void FakeService::abortSession() {
    if (auto *c = sessionConnection()) c->abort();
}

void FakeService::closeAll() {
    for (auto *c : openConnections()) c->close();
}

// The total is compared, not the arrivals since this call: after two requests, waiting for another
// takes n = 3.
bool FakeService::waitForRequests(const QString &type, int n) {
    return spinUntil([&] { return count(type) >= n; });
}

bool FakeService::waitForConnections(int accepted) {
    return spinUntil([&] { return acceptedConnectionCount() >= accepted; });
}

void FakeService::setHandshake(Handshake mode) {
    m_handshake = mode;
    // Refuse must keep accepting, because the refusal is itself an answer to the upgrade request.
    setAccepting(mode != Handshake::Stall);
}

void FakeService::setSessionHandshake(Handshake mode) {
    if (mode == Handshake::Stall) qFatal("FakeService: a stall holds every connection; use setHandshake");
    m_sessionHandshake = mode;
}

std::optional<int> FakeService::upgradeRefusal(const QUrl &target) const {
    // The presence of the key is enough; an empty token still marks a session.
    const bool session = QUrlQuery(target).hasQueryItem(QStringLiteral("token"));
    if (m_handshake == Handshake::Refuse || (session && m_sessionHandshake == Handshake::Refuse)) return m_refusalStatus;
    return WsServiceHost::upgradeRefusal(target);
}

} // namespace vintorra::testing

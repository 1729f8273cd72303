// Bot interactions over the HTTPS side against a loopback server: what goes out (bearer, headers,
// the exact body), how every answer and every broken exchange comes back, and the requests that
// must never leave.
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/datasources/http/integration_http_client.h"
#include "data/repositories/integration_interactive_repository_impl.h"
#include "domain/use_cases/integration/interactive_use_cases.h"

#include "support/async_helpers.h"
#include "support/fake_http_server.h"
#include "support/manual_clock.h"
#include "support/test_config.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// The tests set only a WebSocket address; requests are expected at this path on the same host and
// port.
const QString clickPath = QStringLiteral("/api/v1/integration/button_click");

// Without `selected` this is a plain button press; with it, a choice from a menu. The data field
// is a text that happens to hold JSON, and it must travel as a text, not as a nested object.
ButtonClickRequest sampleClick(std::optional<QString> selected = std::nullopt) {
    return ButtonClickRequest{"s1", "c1", "m1", "approve", "{\"n\":1}", "tok.sig", std::move(selected)};
}

// Wires the real use cases to the real client, with only the server and the clock faked: a press
// runs through use case, repository and client to the loopback server. Members are built in the
// order written and destroyed in reverse, so whatever the client and the repository refer to has
// to be declared above them.
class IntegrationHttpTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the client already exists when the address is set. That
    // works because the address is looked up for each request, which the tests also use when they
    // change config.wsUrl between presses. The port is known by now, as the server is the first
    // member.
    IntegrationHttpTest() { config = loopbackConfig(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())); }

    FakeHttpServer server;
    ManualClock clock;
    ApiLogger logger{LogLevel::error};
    ApiConfig config;
    std::optional<QString> token = QStringLiteral("access-123");
    // The token is asked for through the lambda, so a test that resets or changes it affects the
    // next request without a new client.
    IntegrationHttpClient client{config, [this] { return token; }, logger, clock};
    IntegrationInteractiveRepositoryImpl repository{client, logger};
    ClickInteractiveElementUseCase click{repository};
    SubmitInteractiveModalUseCase submit{repository};

    // Runs one press to its end and hands back the result, success or failure; use it where
    // nothing has to happen during the exchange.
    Result<ButtonClickResponse> clickNow(ButtonClickRequest request = sampleClick()) {
        return runTask(click.execute(std::move(request)));
    }
};

} // namespace

TEST_F(IntegrationHttpTest, APressCarriesTheBearerAndExactlyItsFields) {
    server.routeJson("POST", clickPath, R"({"ok": true, "ephemeral_text": "Принято"})");
    // The order matters: the first request sent is checked below as the one without a choice, the
    // second as the one with "week".
    for (const std::optional<QString> &selected : {std::optional<QString>(), std::optional<QString>("week")}) {
        const Result<ButtonClickResponse> result = clickNow(sampleClick(selected));
        ASSERT_TRUE(result.isSuccess()) << result.toString().toStdString();
        EXPECT_TRUE(result.value().ok);
        EXPECT_EQ(result.value().ephemeralText, "Принято");
    }
    const QList<FakeHttpServer::Request> sent = server.requestsTo(clickPath);
    ASSERT_EQ(sent.size(), 2);
    for (const auto &request : sent) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("authorization"), "Bearer access-123");
        EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(request.header("accept"), "application/json");
    }
    QJsonObject expected{{"space_id", "s1"},     {"conversation_id", "c1"},  {"message_id", "m1"},
                         {"action_id", "approve"}, {"data", "{\"n\":1}"},    {"signed_token", "tok.sig"}};
    // Compares bytes, not parsed values. QJsonObject keeps its keys sorted, so the text is
    // predictable, and one extra member, such as a null selected_value, would fail the check.
    EXPECT_EQ(sent.at(0).body, QJsonDocument(expected).toJson(QJsonDocument::Compact)) << "a button sends no selected_value";
    expected.insert("selected_value", "week");
    EXPECT_EQ(sent.at(1).body, QJsonDocument(expected).toJson(QJsonDocument::Compact));
}

TEST_F(IntegrationHttpTest, AFormSubmissionSendsItsTokenAndValuesUnchanged) {
    server.routeJson("POST", "/api/v1/integration/modal_submit", R"({"ok": true})");
    const QJsonObject values{{"title", "Отчёт"}, {"urgent", true}, {"kind", "bug"}};
    const Result<ButtonClickResponse> result = runTask(submit.execute({"form-1", values}));
    ASSERT_TRUE(result.isSuccess()) << result.toString().toStdString();
    const auto sent = server.requestsTo("/api/v1/integration/modal_submit");
    ASSERT_EQ(sent.size(), 1);
    // Parsed before comparing, so only the content counts. The values mix texts and a boolean to
    // show that each keeps its kind.
    EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object(), (QJsonObject{{"token", "form-1"}, {"values", values}}));
    EXPECT_EQ(sent.first().header("authorization"), "Bearer access-123");
}

TEST_F(IntegrationHttpTest, EveryAnswerMapsToItsReplyOrFailure) {
    struct Case {
        const char *name;
        int status;
        FakeHttpServer::Headers headers;
        QByteArray body;
        const char *kind;  // nullptr: a reply
        // The start of the expected message, because the parser's own wording may follow it; left
        // empty, it is not checked.
        QString message;
        int statusCode = 0;
        // The wait the server asked for, or none when the header is missing or is not a number of
        // seconds: "12" gives 12 s, the date form gives none.
        std::optional<std::chrono::milliseconds> retryAfter = std::nullopt;
    };
    const Case cases[] = {
        {"204 empty", 204, {}, "", nullptr, {}},
        {"200 object", 200, {}, R"({"ok": true})", nullptr, {}},
        {"200 list", 200, {}, "[1, 2]", "UnknownApiException",
         "Integration REST request failed: UnknownApiException: Expected JSON object, got array"},
        {"200 not JSON", 200, {}, "<html>", "UnknownApiException", "Integration REST request failed: UnknownApiException: Invalid JSON response: "},
        {"200 broken UTF-8", 200, {}, QByteArray("{\"ok\": \"\xff\"}"), "UnknownApiException",
         "Integration REST request failed: the response body is not valid UTF-8"},
        {"429 Retry-After", 429, {{"Retry-After", "12"}}, "", "RateLimitException", {}, 0, 12s},
        {"429 without a wait", 429, {}, "", "RateLimitException", {}, 0, std::nullopt},
        {"429 with a date", 429, {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}, "", "RateLimitException", {}, 0, std::nullopt},
        {"503 retry-after", 503, {{"retry-after", "5"}}, "down", "HttpApiException", "HTTP 503", 503, 5s},
        {"410 gone", 410, {}, R"({"error": "expired"})", "HttpApiException", "HTTP 410", 410},
        {"404", 404, {}, "", "HttpApiException", "HTTP 404", 404},
        {"302 is not followed", 302, {{"Location", "/elsewhere"}}, "", "HttpApiException", "HTTP 302", 302},
    };
    // The redirect target would answer with a success, so a client that followed the 302 would
    // show up both as a wrong result and as a request counted there.
    server.routeJson("POST", "/elsewhere", R"({"ok": true})");
    for (const Case &c : cases) {
        // Sets this row's answer on the shared path, which has to happen before the press.
        server.route("POST", clickPath, {c.status, c.headers, c.body});
        const Result<ButtonClickResponse> result = clickNow();
        if (!c.kind) {
            ASSERT_TRUE(result.isSuccess()) << c.name << ": " << result.toString().toStdString();
            // A 204 has no body to read `ok` from, so the reply is a success of the exchange with
            // ok false; the 200 row says true itself.
            EXPECT_EQ(result.value().ok, c.status == 200) << c.name;
            EXPECT_FALSE(result.value().ephemeralText || result.value().openModal || result.value().error) << c.name;
            continue;
        }
        ASSERT_TRUE(result.isFailure()) << c.name;
        const ApiException &error = result.error();
        EXPECT_EQ(error.kindName(), c.kind) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(error.message().startsWith(c.message)) << c.name << ": " << error.message().toStdString();
        }
        // The casts reach the details of the concrete exception. A row of another kind skips them,
        // which hides nothing, since the kind name has been checked above.
        if (auto *http = dynamic_cast<const HttpApiException *>(&error)) {
            EXPECT_EQ(http->statusCode(), c.statusCode) << c.name;
            EXPECT_EQ(http->retryAfter(), c.retryAfter) << c.name;
        }
        if (auto *limited = dynamic_cast<const RateLimitException *>(&error)) {
            EXPECT_EQ(limited->retryAfter(), c.retryAfter) << c.name;
        }
    }
    EXPECT_TRUE(server.requestsTo("/elsewhere").isEmpty()) << "a redirect is never followed with the bearer";
}

TEST_F(IntegrationHttpTest, RequestsThatMustNotLeave) {
    struct Case {
        const char *name;
        // Spoils the fixture's state for one row; rows whose request is itself at fault leave it
        // alone.
        std::function<void()> arrange;
        ButtonClickRequest request;
        const char *kind;
        QString message;
    };
    // Blank covers the empty text as well as spaces and tabs. Fields are looked at in a fixed
    // order, so the all-empty request is reported for space_id alone.
    const Case cases[] = {
        {"no token", [this] { token.reset(); }, sampleClick(), "HttpApiException", "No auth token — not authenticated"},
        {"empty token", [this] { token = QString(); }, sampleClick(), "HttpApiException", "No auth token — not authenticated"},
        {"plain http to a remote host", [this] { config.wsUrl = QStringLiteral("ws://chat.example.com/ws"); }, sampleClick(),
         "UnknownApiException", "Integration REST request failed: refusing to send credentials to a non-https address"},
        {"blank space", [] {}, ButtonClickRequest{" ", "c1", "m1", "a", "", "t", {}}, "ValidationException", "space_id is required"},
        {"blank conversation", [] {}, ButtonClickRequest{"s", "", "m1", "a", "", "t", {}}, "ValidationException", "conversation_id is required"},
        {"blank message", [] {}, ButtonClickRequest{"s", "c", "\t", "a", "", "t", {}}, "ValidationException", "message_id is required"},
        {"blank action", [] {}, ButtonClickRequest{"s", "c", "m", "", "", "t", {}}, "ValidationException", "action_id is required"},
        {"blank token", [] {}, ButtonClickRequest{"s", "c", "m", "a", "", " ", {}}, "ValidationException", "signed_token is required"},
        {"the first blank field wins", [] {}, ButtonClickRequest{"", "", "", "", "", "", {}}, "ValidationException", "space_id is required"},
    };
    // A request that slipped out would be answered with success and so fail the row as well as the
    // count at the end.
    server.routeJson("POST", clickPath, R"({"ok": true})");
    // Kept because a row may overwrite the address. Address and token are both put back before
    // each row, otherwise the missing token of the first row would decide the later ones.
    const ApiConfig original = config;
    for (const Case &c : cases) {
        config = original;
        token = QStringLiteral("access-123");
        c.arrange();
        const Result<ButtonClickResponse> result = clickNow(c.request);
        ASSERT_TRUE(result.isFailure()) << c.name;
        EXPECT_EQ(result.error().kindName(), c.kind) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
        if (auto *http = dynamic_cast<const HttpApiException *>(&result.error())) {
            // The status is given locally: a missing or empty token reads like a server's 401
            // although nothing was sent.
            EXPECT_EQ(http->statusCode(), 401) << c.name;
        }
    }
    // Looks at the whole server, not just the click path, so a request to some other path would be
    // noticed too.
    EXPECT_TRUE(server.requests().isEmpty());
    // The form side has its own check: a token of two spaces counts as blank.
    const Result<ButtonClickResponse> blankForm = runTask(submit.execute({"  ", {}}));
    ASSERT_TRUE(blankForm.isFailure());
    EXPECT_EQ(blankForm.error().message(), "modal token is required");
}

TEST(IntegrationHttpBearer, GoesOnlyToHttpsOrLoopback) {
    const std::pair<const char *, bool> cases[] = {
        {"https://chat.example.com/api", true}, {"HTTPS://chat.example.com/api", true},
        {"http://127.0.0.1:8080/api", true},    {"http://localhost:8080/api", true},
        {"http://[::1]:8080/api", true},        {"http://chat.example.com/api", false},
        {"http://10.0.0.1/api", false},         {"ftp://127.0.0.1/api", false},
        {"https:///api", false},
    };
    for (const auto &[address, allowed] : cases)
        EXPECT_EQ(IntegrationHttpClient::mayCarryBearer(QUrl(QString::fromLatin1(address))), allowed) << address;
}

TEST_F(IntegrationHttpTest, AStalledAnswerTimesOutOnTheClock) {
    // The server takes the request but keeps its answer back, so only the clock can end the wait.
    server.hold("POST", clickPath);
    // Starts the press without waiting for it; the test has to move the clock while the request is
    // under way.
    Pending<Result<ButtonClickResponse>> pending(click.execute(sampleClick()));
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    // The wait starts again when the client hears that its request went out, which may come a
    // little after the server holds it: so the clock moves a second at a time, and the answer must
    // come one time-out after the start, never sooner, and not two time-outs later.
    std::chrono::seconds waited{0};
    // 90 s is twice the 45 s time-out and bounds the loop. If the wait starts again after the
    // first step, the end comes at 46 s, still inside the accepted range of 45 to 90.
    while (!pending.done() && waited < 90s) {
        clock.advance(1s);
        waited += 1s;
        // Lets the client act on the second that has just passed. Without it the count would run
        // on while the result stayed undelivered, and the measured wait would be too long.
        pumpEvents();
    }
    ASSERT_TRUE(spinUntil([&] { return pending.done(); }));
    EXPECT_GE(waited, 45s) << "timed out before the request time-out";
    EXPECT_LT(waited, 90s);
    const Result<ButtonClickResponse> &result = pending.value();
    ASSERT_TRUE(result.isFailure());
    // The cast gives null for another exception type, so it is checked before the message and the
    // time-out are read through it.
    auto *timeout = dynamic_cast<const TimeoutException *>(&result.error());
    ASSERT_TRUE(timeout) << result.toString().toStdString();
    EXPECT_EQ(timeout->message(), "HTTP /api/v1/integration/button_click timed out");
    // Reports the configured limit, not the time that was waited.
    EXPECT_EQ(timeout->timeout(), 45s);
    server.release("POST", clickPath);
}

TEST_F(IntegrationHttpTest, BrokenExchangesAreSortedByWhatBroke) {
    // Listening and closing again yields a port number with nobody behind it, so a connection to
    // it is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    // Answers a TLS hello with bytes that are no TLS record and keeps the line open: the handshake
    // itself fails, not the connection.
    QTcpServer notTls;
    ASSERT_TRUE(notTls.listen(QHostAddress::LocalHost));
    // One signal handler empties the whole queue of waiting connections. The sockets belong to the
    // server object and live as long as it does, which keeps the line open.
    QObject::connect(&notTls, &QTcpServer::newConnection, &notTls, [&notTls] {
        while (QTcpSocket *socket = notTls.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            });
        }
    });
    struct Case {
        const char *name;
        QString wsUrl;
        const char *kind;
        QString messageStart;
    };
    // Both rows fail before any HTTP answer, yet they differ: no connection at all is a
    // NetworkException, while a connection whose handshake breaks is an UnknownApiException. The
    // wss address is what makes the client speak TLS.
    const Case cases[] = {
        {"refused", QStringLiteral("ws://127.0.0.1:%1/ws").arg(closedPort), "NetworkException", "Network error: "},
        {"TLS handshake", QStringLiteral("wss://127.0.0.1:%1/ws").arg(notTls.serverPort()), "UnknownApiException",
         "Integration REST request failed: "},
    };
    for (const Case &c : cases) {
        config.wsUrl = c.wsUrl;
        const Result<ButtonClickResponse> result = clickNow();
        ASSERT_TRUE(result.isFailure()) << c.name;
        EXPECT_EQ(result.error().kindName(), c.kind) << c.name << ": " << result.error().toString().toStdString();
        EXPECT_TRUE(result.error().message().startsWith(c.messageStart)) << c.name << ": " << result.error().message().toStdString();
    }
}

// A real TLS server on loopback whose certificate nobody trusts: made for the run by openssl, so no
// key is ever kept with the sources.
TEST_F(IntegrationHttpTest, AnUntrustedCertificateFailsTheHandshakeAndNothingIsSent) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) GTEST_SKIP() << "openssl is not installed";
    // The directory and the key in it are deleted when this object goes out of scope.
    QTemporaryDir keyDir;
    ASSERT_TRUE(keyDir.isValid());
    const QString keyPath = keyDir.filePath(QStringLiteral("key.pem"));
    const QString certPath = keyDir.filePath(QStringLiteral("cert.pem"));
    QProcess make;
    // -nodes leaves the key without a passphrase, so it can be loaded below as it is. The
    // alternative name matches the address the client connects to, which leaves the missing trust
    // in a self-signed certificate as the reason for refusal, not a wrong host name.
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
    // waitForFinished gives false on a time-out of 60 s or when the program did not start; the
    // exit code is looked at only after it succeeds.
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The algorithm has to match the rsa:2048 asked for above, or the key comes out null.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    // Unreadable PEM gives null objects, not an error. With those the handshake would fail for
    // want of a certificate, and the test would pass without saying anything about trust.
    ASSERT_FALSE(tls.privateKey().isNull());
    ASSERT_FALSE(tls.localCertificate().isNull());

    QSslServer untrusted;
    untrusted.setSslConfiguration(tls);
    ASSERT_TRUE(untrusted.listen(QHostAddress::LocalHost));
    // Shows that the client got as far as TLS; a connection that never arrived would leave
    // `received` empty too.
    int handshakesBegun = 0;
    QByteArray received;  // what reached the server after the handshake: nothing may
    QObject::connect(&untrusted, &QSslServer::startedEncryptionHandshake, &untrusted, [&](QSslSocket *) { ++handshakesBegun; });
    // Collects whatever a client sends over a connection that the server regards as established,
    // in case the refusal comes too late.
    QObject::connect(&untrusted, &QTcpServer::pendingConnectionAvailable, &untrusted, [&] {
        while (QTcpSocket *socket = untrusted.nextPendingConnection())
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &received] { received += socket->readAll(); });
    });

    config.wsUrl = QStringLiteral("wss://127.0.0.1:%1/ws").arg(untrusted.serverPort());
    const Result<ButtonClickResponse> result = clickNow();
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().kindName(), "UnknownApiException") << result.error().toString().toStdString();
    EXPECT_TRUE(result.error().message().startsWith("Integration REST request failed: ")) << result.error().message().toStdString();
    // Other failures share the prefix checked above, for example an invalid JSON answer, so the
    // cause has to be named as well.
    EXPECT_TRUE(result.error().message().contains("handshake", Qt::CaseInsensitive)) << result.error().message().toStdString();
    EXPECT_GE(handshakesBegun, 1) << "the client reached the TLS server";
    // Bytes still on their way are delivered now; without this the check for emptiness could pass
    // merely because the server had not yet read them.
    pumpEvents();
    EXPECT_TRUE(received.isEmpty()) << "the bearer never left: " << received.toStdString();
}

// Reading a reply does not fail on members of the wrong kind: each one counts as absent and the
// others are kept.
TEST(IntegrationReplies, AreReadForgivingly) {
    struct Case {
        const char *name;
        const char *json;
        bool ok;
        std::optional<QString> ephemeral;
        bool hasForm;
        std::optional<QString> error;
    };
    // `ok` is true only for a JSON true, so the text "true" gives false. A form needs both a
    // non-empty token and a schema that is an object; {"token": "f1", "schema": []} therefore
    // opens none.
    const Case cases[] = {
        {"empty", "{}", false, {}, false, {}},
        {"ok as text", R"({"ok": "true"})", false, {}, false, {}},
        {"empty ephemeral", R"({"ok": true, "ephemeral_text": ""})", true, {}, false, {}},
        {"ephemeral and error", R"({"ok": false, "ephemeral_text": "x", "error": "boom"})", false, "x", false, "boom"},
        {"error not text", R"({"error": 5})", false, {}, false, {}},
        {"form", R"({"open_modal": {"token": "f1", "schema": {"title": "T"}}})", false, {}, true, {}},
        {"form schema list", R"({"open_modal": {"token": "f1", "schema": []}})", false, {}, false, {}},
        {"form without token", R"({"open_modal": {"token": "", "schema": {}}})", false, {}, false, {}},
    };
    for (const Case &c : cases) {
        const ButtonClickResponse reply = ButtonClickResponse::fromJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(reply.ok, c.ok) << c.name;
        EXPECT_EQ(reply.ephemeralText, c.ephemeral) << c.name;
        // The shortcut has to agree with the optional field; an empty text has already become
        // none, so both say there is nothing to show.
        EXPECT_EQ(reply.hasEphemeralText(), c.ephemeral.has_value()) << c.name;
        EXPECT_EQ(reply.openModal.has_value(), c.hasForm) << c.name;
        EXPECT_EQ(reply.error, c.error) << c.name;
    }
}

// A refused form names its fields; anything but a non-empty text under a field id is not a message.
TEST(IntegrationReplies, FieldErrorsKeepOnlyTexts) {
    // Of the three entries one survives: "team" has an empty text and "n" holds a number.
    const ButtonClickResponse reply = ButtonClickResponse::fromJson(
        QJsonDocument::fromJson(R"({"ok": false, "errors": {"due": "Такой даты нет", "team": "", "n": 5}})").object());
    const QHash<QString, QString> expected{{"due", "Такой даты нет"}};
    EXPECT_EQ(reply.fieldErrors, expected);
    // A list in place of the object gives no field messages, and the reply is still read.
    EXPECT_TRUE(ButtonClickResponse::fromJson(QJsonDocument::fromJson(R"({"errors": ["due"]})").object()).fieldErrors.isEmpty());
}

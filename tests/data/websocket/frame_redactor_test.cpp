/*
 * Checks what is hidden before frames, error texts and addresses are written to a log. One table
 * settles which key names count as secret, and a second runs whole frames through redactForLog(),
 * where that rule meets the separate rules for addresses. The last tests cover addresses inside
 * free text and the address used to connect. In each case "***" takes the place of the hidden part
 * and the rest stays readable, so the log can still be used to find a fault.
 */
#include "data/datasources/websocket/frame_redactor.h"
#include "support/json_helpers.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct KeyCase {
    const char *key;
    bool secret;
};

class SecretKeys : public ::testing::TestWithParam<KeyCase> {};

// The verdict rests on the key alone, whatever value it holds.
TEST_P(SecretKeys, ByRuleInAnyCaseAndSpelling) {
    EXPECT_EQ(FrameRedactor::isSecretKey(QString::fromUtf8(GetParam().key)), GetParam().secret) << GetParam().key;
}

// Words such as "password" and "token" count wherever they stand in a key, so "bot_tokens" and
// "currentPassword" are secret. "pin" has to be a word of its own, set off by an underscore, a
// hyphen, a dot or a capital letter: "pinCode" and "verify.pin" are secret, "spinner" is not.
// "session_id" is secret while "request_id" is not, so an id as such is no reason to mask.
INSTANTIATE_TEST_SUITE_P(
    Table, SecretKeys,
    ::testing::Values(KeyCase{"password", true}, KeyCase{"PASSWORD", true}, KeyCase{"new_password", true},
                      KeyCase{"currentPassword", true}, KeyCase{"token", true}, KeyCase{"access_token", true},
                      KeyCase{"refreshToken", true}, KeyCase{"token_plaintext", true}, KeyCase{"bot_tokens", true},
                      KeyCase{"signing_secret", true}, KeyCase{"webhook_signing_secret", true},
                      KeyCase{"session_id", true}, KeyCase{"sessionId", true}, KeyCase{"Authorization", true},
                      KeyCase{"pin", true}, KeyCase{"PIN", true}, KeyCase{"pin_code", true}, KeyCase{"pinCode", true},
                      KeyCase{"new-pin", true}, KeyCase{"verify.pin", true},
                      // Words that merely contain the letters of "pin" stay readable.
                      KeyCase{"is_pinned", false}, KeyCase{"pinned_threads", false}, KeyCase{"typing", false},
                      KeyCase{"shipping", false}, KeyCase{"spinner", false}, KeyCase{"email", false},
                      KeyCase{"type", false}, KeyCase{"request_id", false}, KeyCase{"user_seq", false}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

struct FrameCase {
    // A sentence for failure messages. Test names in GoogleTest may not contain spaces or
    // punctuation, so the suite names its cases by index instead.
    const char *name;
    const char *frame;
    // Parsed before it is compared, so line breaks, indentation and key order in the table do not
    // matter.
    const char *expected;
};

class Redaction : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Redaction, MasksTheLogCopy) {
    const auto &c = GetParam();
    const QJsonObject frame = jsonObject(c.frame);
    // Taken before the call, so the last check can tell whether masking leaked into the frame that
    // the program goes on to use.
    const QJsonObject before = frame;
    EXPECT_EQ(FrameRedactor::redactForLog(frame), jsonObject(c.expected)) << c.name;
    EXPECT_EQ(frame, before);  // the frame itself is untouched
}

// A secret key hides its whole value, whatever its kind: the number 1234, the "Session" object and
// the "tokens" list each become one "***". The type "auth.reset_password" stays, since it is a
// value and not a key. Addresses are treated by what they carry. A webhook address is hidden
// completely, an invite link keeps its host, and a pre-signed address loses only its credential,
// signature and security token, so "size=5" and "Expires=9" remain. The last row marks the limit:
// ordinary links and message texts are passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Redaction,
    ::testing::Values(
        FrameCase{"nested maps and lists, any value kind",
                  R"({"type":"auth.reset_password","payload":{"email":"a@b.c","new_password":"x",
                      "codes":[{"pin_code":1234},{"Pin":"9"}],"Session":{"id":"s"},"tokens":["a","b"]}})",
                  R"({"type":"auth.reset_password","payload":{"email":"a@b.c","new_password":"***",
                      "codes":[{"pin_code":"***"},{"Pin":"***"}],"Session":"***","tokens":"***"}})"},
        FrameCase{"webhook secrets and the posting URL that embeds its token",
                  R"({"type":"integration.webhook.create.response","payload":{"webhook":{"id":"w1","name":"CI"},
                      "webhook_url":"https://api.quorvalin.app/hooks/w1/SECRETTOKEN","signing_secret":"whsec"}})",
                  R"({"type":"integration.webhook.create.response","payload":{"webhook":{"id":"w1","name":"CI"},
                      "webhook_url":"***","signing_secret":"***"}})"},
        FrameCase{"a posting address without a scheme, and a bot's token and secret",
                  R"({"type":"integration.bot.create.response","payload":{"bot":{"id":"b1","webhook_url":"hooks.example/in/T0K"},
                      "token":"qvb_1","webhook_signing_secret":"s"}})",
                  R"({"type":"integration.bot.create.response","payload":{"bot":{"id":"b1","webhook_url":"***"},
                      "token":"***","webhook_signing_secret":"***"}})"},
        FrameCase{"invite links in an invite frame",
                  R"({"type":"space.invite.generate.response","payload":{"url":"https://quorvalin.app/invite/AbCdEf",
                      "short_url":"https://qv.app/Xy7","link":{"id":"l1","url":"https://quorvalin.app/invite/AbCdEf?ref=m"}}})",
                  R"({"type":"space.invite.generate.response","payload":{"url":"https://quorvalin.app/***",
                      "short_url":"https://qv.app/***","link":{"id":"l1","url":"https://quorvalin.app/***?ref=***"}}})"},
        FrameCase{"a deep link to an invite anywhere",
                  R"({"type":"message.new","payload":{"text_url":"quorvalin://invite/TOKEN123"}})",
                  R"({"type":"message.new","payload":{"text_url":"quorvalin://invite/***"}})"},
        FrameCase{"pre-signed addresses keep their path but neither their signature nor its credential",
                  R"({"type":"file.upload_url.response","payload":{"upload_url":
                      "https://s3.example.com/b/f.png?X-Amz-Credential=AK%2F1&X-Amz-Signature=abc&X-Amz-Security-Token=tt&size=5",
                      "download_url":"https://s3.example.com/b/f.png?AWSAccessKeyId=AKIA1&Signature=abc&Expires=9",
                      "preview_url":"https://storage.example.com/b/f.png?X-Goog-Credential=sa%40p&X-Goog-Signature=ef"}})",
                  R"({"type":"file.upload_url.response","payload":{"upload_url":
                      "https://s3.example.com/b/f.png?X-Amz-Credential=***&X-Amz-Signature=***&X-Amz-Security-Token=***&size=5",
                      "download_url":"https://s3.example.com/b/f.png?AWSAccessKeyId=***&Signature=***&Expires=9",
                      "preview_url":"https://storage.example.com/b/f.png?X-Goog-Credential=***&X-Goog-Signature=***"}})"},
        FrameCase{"ordinary links and texts stay as they are",
                  R"({"type":"message.new","payload":{"url":"https://cdn.example.com/a b.png","text":"see https://x.y/?token=1"}})",
                  R"({"type":"message.new","payload":{"url":"https://cdn.example.com/a b.png","text":"see https://x.y/?token=1"}})"}),
    [](const auto &info) { return std::string("case") + std::to_string(info.index); });

TEST(FrameRedactor, AddressesQuotedInAnErrorTextAreMaskedToo) {
    // The address ends at the first space, so the server's reply after it is kept. The encoded
    // slash in "AKIA1%2Fx" is part of the value and disappears with it.
    EXPECT_EQ(FrameRedactor::redactLinksInText(
                  "Error transferring https://s3.example.com/f?X-Amz-Credential=AKIA1%2Fx&X-Amz-Signature=s1 - server replied: Gone"),
              "Error transferring https://s3.example.com/f?X-Amz-Credential=***&X-Amz-Signature=*** - server replied: Gone");
    EXPECT_EQ(FrameRedactor::redactLinksInText("Connection closed"), "Connection closed");
}

TEST(FrameRedactor, ConnectUrlShowsEverythingButTheToken) {
    const QUrl url("wss://api.quorvalin.app/ws?token=eyJ.abc&last_user_seq=12&client_heartbeat=v2");
    // Only the value of "token" is replaced; the order and the values of the other parameters
    // stay, as they are useful when a connection is examined.
    EXPECT_EQ(FrameRedactor::redactUrl(url), "wss://api.quorvalin.app/ws?token=***&last_user_seq=12&client_heartbeat=v2");
    // Without a query there is nothing to mask, and no question mark may be added.
    EXPECT_EQ(FrameRedactor::redactUrl(QUrl("wss://api.quorvalin.app/ws")), "wss://api.quorvalin.app/ws");
}

} // namespace

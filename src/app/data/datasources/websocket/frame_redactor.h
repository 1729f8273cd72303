#pragma once

#include "core/logging/log_text.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace vintorra {

// Masks secrets in frames before they reach a log line; the frame on the wire is never touched.
//
// The rule, not a list of keys:
// - a key that names a password, token, secret, PIN, session or authorization, in any case and
//   spelling ("new_password", "pinCode", "token_plaintext", "webhook_signing_secret", "session_id",
//   "Authorization") has its whole value replaced by "***", whatever the value is;
// - a URL value keeps its scheme and host, but query parameters named like that (or carrying a
//   signature or the signing credential, as pre-signed addresses do) become "***", and so does the path of a URL that carries
//   a token in it: links under a key naming a webhook or an invite, every link in an invite or
//   webhook frame ("url", "short_url", …), and "quorvalin://invite/<token>" links anywhere;
// - maps and lists are masked at any depth.
class FrameRedactor {
public:
    FrameRedactor() = delete;

    static QJsonObject redactForLog(const QJsonObject &frame);
    // The masked frame as compact JSON, cut to `maxChars`: the only form a frame or payload takes
    // in a log line.
    static QString excerptForLog(const QJsonObject &frame, qsizetype maxChars = logbounds::kMaxExcerptChars);
    // Whether redactForLog would change anything (most frames hold nothing to mask).
    static bool needsRedaction(const QJsonObject &frame);
    // The connect URL for a log line: secret query values as "***".
    static QString redactUrl(const QUrl &url);
    // A free text (an error message that quotes an address) with every web link in it masked as
    // redactUrl masks one.
    static QString redactLinksInText(const QString &text);
    static bool isSecretKey(QStringView key);
};

} // namespace vintorra

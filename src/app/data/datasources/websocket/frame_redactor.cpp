#include "data/datasources/websocket/frame_redactor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLatin1StringView>
#include <QRegularExpression>
#include <QUrlQuery>

#include <array>

namespace vintorra {

namespace {

const QString kMask = QStringLiteral("***");

// Words that make a key secret wherever they appear in it ("access_token", "newpassword").
constexpr std::array kSecretFragments{
    QLatin1StringView("password"), QLatin1StringView("token"), QLatin1StringView("secret"),
    QLatin1StringView("session"), QLatin1StringView("authorization"),
};

// "PIN" is too short to look for inside other words ("typing", "pinned", "shipping"): it counts only
// as a word of its own in snake, kebab, dotted or camel case ("pin", "pin_code", "newPin", "PIN").
bool hasPinWord(QStringView key) {
    qsizetype start = -1;
    auto wordIsPin = [&](qsizetype end) {
        return end - start == 3 && key.mid(start, 3).compare(QLatin1StringView("pin"), Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i <= key.size(); ++i) {
        const bool atEnd = i == key.size();
        const QChar c = atEnd ? QChar() : key.at(i);
        const bool isWordChar = !atEnd && c.isLetterOrNumber();
        // A new word starts at a non-word char, or at an upper-case letter after a lower-case one.
        const bool camelBreak = isWordChar && start >= 0 && c.isUpper() && key.at(i - 1).isLower();
        if (start >= 0 && (!isWordChar || camelBreak)) {
            if (wordIsPin(i)) return true;
            start = -1;
        }
        if (isWordChar && start < 0) start = i;
    }
    return false;
}

// Pre-signed storage addresses carry, beside the signature, the credential it was made with: the
// access key and its scope ("X-Amz-Credential", "X-Goog-Credential", "AWSAccessKeyId").
bool isSecretQueryName(QStringView name) {
    return FrameRedactor::isSecretKey(name) || name.contains(QLatin1StringView("signature"), Qt::CaseInsensitive) ||
           name.contains(QLatin1StringView("credential"), Qt::CaseInsensitive) ||
           name.contains(QLatin1StringView("accesskey"), Qt::CaseInsensitive) ||
           name.compare(QLatin1StringView("sig"), Qt::CaseInsensitive) == 0;
}

bool looksLikeUrl(const QString &text) {
    for (const auto scheme : {QLatin1StringView("https://"), QLatin1StringView("http://"), QLatin1StringView("wss://"),
                              QLatin1StringView("ws://"), QLatin1StringView("quorvalin://")})
        if (text.startsWith(scheme, Qt::CaseInsensitive)) return true;
    return false;
}

bool isLinkKey(const QString &lower) {
    return lower.endsWith(QLatin1StringView("url")) || lower.endsWith(QLatin1StringView("uri")) ||
           lower == QLatin1StringView("link") || lower == QLatin1StringView("href");
}

// Webhook and invite links carry their token in the path, and so do the join addresses of call
// invites ("join_url" of a voice invite reply, whatever the reply's type).
bool namesTokenLink(const QString &lower) {
    return lower.contains(QLatin1StringView("webhook")) || lower.contains(QLatin1StringView("invite")) ||
           lower.contains(QLatin1StringView("join"));
}

QString redactLink(const QString &text, bool maskPath) {
    QUrl url(text);
    if (!url.isValid()) return maskPath ? kMask : text;
    if (url.scheme().compare(QLatin1StringView("quorvalin"), Qt::CaseInsensitive) == 0 &&
        url.host().compare(QLatin1StringView("invite"), Qt::CaseInsensitive) == 0)
        maskPath = true;
    bool changed = false;
    if (url.hasQuery()) {
        QUrlQuery query(url);
        auto items = query.queryItems(QUrl::FullyEncoded);
        for (auto &[name, value] : items) {
            // A link that carries a token in its path may carry it in its query as well.
            if (maskPath || isSecretQueryName(name)) {
                value = kMask;
                changed = true;
            }
        }
        if (changed) {
            query.setQueryItems(items);
            url.setQuery(query);
        }
    }
    if (maskPath && !url.path().isEmpty() && url.path() != QLatin1StringView("/")) {
        url.setPath(QStringLiteral("/***"));
        changed = true;
    }
    if (maskPath && url.hasFragment()) {
        url.setFragment(QString());
        changed = true;
    }
    if (!changed) return text;
    return url.toString(QUrl::FullyEncoded).replace(QLatin1StringView("%2A%2A%2A"), kMask);
}

// Keys whose whole value is masked: the secret-naming ones, and an incoming webhook's posting
// address, which is the secret itself even when it comes without a scheme the link rule knows.
bool masksWholeValue(QStringView key) {
    return FrameRedactor::isSecretKey(key) || key.compare(QLatin1StringView("webhook_url"), Qt::CaseInsensitive) == 0;
}

bool anyToMask(const QJsonObject &object, bool tokenLinkContext);

bool valueNeedsRedaction(const QString &key, const QJsonValue &value, bool tokenLinkContext) {
    if (masksWholeValue(key)) return true;
    switch (value.type()) {
    case QJsonValue::Object: return anyToMask(value.toObject(), tokenLinkContext || namesTokenLink(key.toLower()));
    case QJsonValue::Array:
        for (const QJsonValue &item : value.toArray())
            if (valueNeedsRedaction(key, item, tokenLinkContext)) return true;
        return false;
    case QJsonValue::String: {
        // Any link is looked at closely; the check itself is cheap next to a copy of the frame.
        return looksLikeUrl(value.toString());
    }
    default: return false;
    }
}

bool anyToMask(const QJsonObject &object, bool tokenLinkContext) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (valueNeedsRedaction(it.key(), it.value(), tokenLinkContext)) return true;
    return false;
}

QJsonValue redactValue(const QString &key, const QJsonValue &value, bool tokenLinkContext);

QJsonObject redactObject(const QJsonObject &object, bool tokenLinkContext) {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) out.insert(it.key(), redactValue(it.key(), it.value(), tokenLinkContext));
    return out;
}

QJsonValue redactValue(const QString &key, const QJsonValue &value, bool tokenLinkContext) {
    if (masksWholeValue(key)) return kMask;
    switch (value.type()) {
    // Everything under an invite or webhook key ("invites": [{"url": …}]) is a token link context too.
    case QJsonValue::Object: return redactObject(value.toObject(), tokenLinkContext || namesTokenLink(key.toLower()));
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray()) out.append(redactValue(key, item, tokenLinkContext));
        return out;
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        if (!looksLikeUrl(text)) return value;
        const QString lower = key.toLower();
        const bool maskPath = namesTokenLink(lower) || (tokenLinkContext && isLinkKey(lower));
        return redactLink(text, maskPath);
    }
    default: return value;
    }
}

} // namespace

bool FrameRedactor::isSecretKey(QStringView key) {
    for (const auto fragment : kSecretFragments)
        if (key.contains(fragment, Qt::CaseInsensitive)) return true;
    return hasPinWord(key);
}

namespace {
bool isTokenLinkFrame(const QJsonObject &frame) {
    return namesTokenLink(frame.value(QLatin1StringView("type")).toString().toLower());
}
} // namespace

QJsonObject FrameRedactor::redactForLog(const QJsonObject &frame) {
    const bool tokenLinkContext = isTokenLinkFrame(frame);
    // Most frames hold nothing to mask: log them as they are, without a copy.
    if (!anyToMask(frame, tokenLinkContext)) return frame;
    return redactObject(frame, tokenLinkContext);
}

QString FrameRedactor::excerptForLog(const QJsonObject &frame, qsizetype maxChars) {
    return cutForLog(QString::fromUtf8(QJsonDocument(redactForLog(frame)).toJson(QJsonDocument::Compact)), maxChars);
}

bool FrameRedactor::needsRedaction(const QJsonObject &frame) {
    return anyToMask(frame, isTokenLinkFrame(frame));
}

QString FrameRedactor::redactUrl(const QUrl &url) { return redactLink(url.toString(QUrl::FullyEncoded), false); }

QString FrameRedactor::redactLinksInText(const QString &text) {
    static const QRegularExpression link(QStringLiteral("(?:https?|wss?)://[^\\s\"'<>]+"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += redactLink(match.captured(), false);
        from = match.capturedEnd();
    }
    if (from == 0) return text;
    out += QStringView(text).mid(from);
    return out;
}

} // namespace vintorra

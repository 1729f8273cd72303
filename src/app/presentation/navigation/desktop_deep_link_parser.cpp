#include "presentation/navigation/desktop_deep_link_parser.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace vintorra {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding of UTF-8 text: a "%" must be followed by two hex digits and the bytes
// must form valid UTF-8; otherwise there is no result.
std::optional<QString> percentDecodeStrict(const QString &text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= in.size()) return std::nullopt;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0) return std::nullopt;
        out.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(out);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

} // namespace

bool DesktopDeepLinkParser::isValidToken(const QString &token) {
    if (token.size() < kMinTokenLength || token.size() > kMaxTokenLength) return false;
    for (const QChar ch : token) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'-' || c == u'_';
        if (!ok) return false;
    }
    return true;
}

std::optional<DesktopInviteDeepLink> DesktopDeepLinkParser::parseInvite(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;

    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // QUrl keeps scheme and host in lower case already; compare without regard to case anyway.
    if (url.scheme().compare(QLatin1String("quorvalin"), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (url.host().compare(QLatin1String("invite"), Qt::CaseInsensitive) != 0) return std::nullopt;

    // Split the encoded path, so an encoded "/" inside the token cannot make a second segment.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    if (segments.size() != 1) return std::nullopt;

    // The URI parser's decoding, then a second pass: links that went through a second round of
    // encoding on the way (e-mail clients, browsers) still carry their token.
    const auto once = percentDecodeStrict(segments.first());
    if (!once) return std::nullopt;
    const auto twice = percentDecodeStrict(*once);
    if (!twice) return std::nullopt;
    const QString token = twice->trimmed();
    if (token.isEmpty() || !isValidToken(token)) return std::nullopt;
    return DesktopInviteDeepLink{token, trimmed};
}

} // namespace vintorra

#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// An accepted invite link: the invite token and the link as received (trimmed).
struct DesktopInviteDeepLink {
    QString token;
    QString rawUri;

    bool operator==(const DesktopInviteDeepLink &other) const = default;
};

// Recognises "quorvalin://invite/<token>" links (scheme and host in any letter case).
class DesktopDeepLinkParser {
public:
    // Invite tokens are issued by the service as URL-safe text: ASCII letters, digits, "-" and
    // "_", at least kMinTokenLength and at most kMaxTokenLength characters. Anything else ("..",
    // slashes, blanks inside, control characters, other scripts) is not a token and never reaches
    // a request or a stored setting.
    static constexpr int kMinTokenLength = 6;
    static constexpr int kMaxTokenLength = 128;

    // The link's single path segment, percent-decoded twice and trimmed, is the token.
    static std::optional<DesktopInviteDeepLink> parseInvite(const QString &text);

    static bool isValidToken(const QString &token);
};

} // namespace vintorra

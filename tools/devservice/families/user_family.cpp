// Profiles: the own record, another member's public record, and the profile update (names, time
// zone, and an uploaded picture as the avatar).
#include "dev_service.h"
#include "families/families.h"
#include "wire/account_wire.h"

#include "families/space_store.h"

#include <QTimeZone>

namespace vintorra::devservice {

namespace {

// Lengths are compared as QString sizes, that is UTF-16 code units: a name of 100 passes and 101
// is refused, and a character outside the basic plane, such as most emoji, counts as two.
constexpr qsizetype kMaxUserNameLength = 100;

class UserFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        m_spaces = &service.stores().get<SpaceStore>();
        service.handleSession(QStringLiteral("user.me"), [](const ServiceRequest &r, const Caller &c) { r.reply(wire::user(c.user)); });
        service.handleSession(QStringLiteral("user.get"), [this](const ServiceRequest &r, const Caller &c) { get(r, c); });
        service.handleSession(QStringLiteral("user.update_profile"),
                              [this](const ServiceRequest &r, const Caller &c) { update(r, c); });
    }

private:
    // Both the caller and the wanted user must be members of the named space. An unknown id, an
    // empty space id and a stranger get one and the same answer, so a reply does not reveal which
    // accounts exist.
    void get(const ServiceRequest &r, const Caller &c) {
        const QString spaceId = textArg(r, "space_id");
        const DevUser *user = m_service->accounts().user(textArg(r, "user_id"));
        // Someone outside the space is not found, the same as no one at all.
        if (!user || spaceId.isEmpty() || !m_spaces->isMember(spaceId, c.user.id) || !m_spaces->isMember(spaceId, user->id))
            return replyFailure(r, QStringLiteral("User not found"), QStringLiteral("NOT_FOUND"));
        r.reply(wire::memberProfile(*user));
    }

    // All checks come before the first assignment, so a refused request leaves the record as it
    // was.
    void update(const ServiceRequest &r, const Caller &c) {
        const QString firstName = textArg(r, "first_name");
        const QString lastName = textArg(r, "last_name");
        const QString timezone = textArg(r, "timezone");
        if (firstName.size() > kMaxUserNameLength) return replyFailure(r, QStringLiteral("first_name is too long"));
        if (lastName.size() > kMaxUserNameLength) return replyFailure(r, QStringLiteral("last_name is too long"));
        // An empty time zone skips the check and is stored as empty; anything else must be an id
        // Qt knows, such as "Europe/Berlin".
        if (!timezone.isEmpty() && !QTimeZone::isTimeZoneIdAvailable(timezone.toUtf8()))
            return replyFailure(r, QStringLiteral("invalid timezone"));

        // Without a string here the current picture stays. A string must name a confirmed upload
        // of type "avatar" that the caller owns.
        const QJsonValue avatarValue = r.payload().value("avatar_file_id");
        const StoredFile *avatar = nullptr;
        if (avatarValue.isString()) {
            avatar = m_service->files().file(avatarValue.toString());
            if (!avatar || !avatar->confirmed || avatar->ownerId != c.user.id || avatar->fileType != QLatin1String("avatar"))
                return replyFailure(r, QStringLiteral("invalid avatar_file_id"));
        }
        // The assignments go through a const Caller, so `user` refers to the record itself, and
        // the reply below is built from the new values.
        c.user.firstName = firstName;
        c.user.lastName = lastName;
        c.user.timezone = timezone;
        if (avatar) {
            // One picture stands for all three sizes; nothing is scaled here.
            const QString url = m_service->httpUrl(QStringLiteral("/avatars/") + avatar->id).toString();
            c.user.avatarUrl = url;
            c.user.avatarUrls = QJsonObject{{"large", url}, {"medium", url}, {"small", url}};
        }
        r.reply(QJsonObject{{"success", true}, {"user", wire::user(c.user)}});
    }

    DevService *m_service = nullptr;
    const SpaceStore *m_spaces = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeUserFamily() { return std::make_unique<UserFamily>(); }

} // namespace vintorra::devservice

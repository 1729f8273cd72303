#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "presentation/providers/member_profile_data.h"

#include <QObject>
#include <QVariantMap>

#include <optional>

namespace vintorra {

class GetUserPublicProfileUseCase;
class ApiLogger;

// The member profile shown in the right-hand panel (or the narrow layout's sheet): opened from any
// place that shows a person, refreshed from the service, closed when another right-hand panel opens.
// One per process.
class MemberProfileProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariantMap profile READ profileMap NOTIFY changed)

public:
    MemberProfileProvider(EventBus &bus, GetUserPublicProfileUseCase &getProfile, const ApiLogger &logger,
                          const Clock &clock, QObject *parent = nullptr);
    ~MemberProfileProvider() override;

    // Shows `data` and, unless the person is a call guest or no space is current, refreshes it.
    void openProfile(const MemberProfileData &data, const std::optional<QString> &spaceId);
    Q_INVOKABLE void closeProfile();
    // Closes the profile; a refresh still on its way is dropped.
    QCoro::Task<> resetForSignOut() override;

    const std::optional<MemberProfileData> &profile() const { return m_profile; }
    bool hasProfile() const { return m_profile.has_value(); }
    bool isLoading() const { return m_loading; }
    // The fields views show: userId, displayName, username, showUsername, fullName, avatarUrl,
    // role, timezone, localTime, joinedText, isDeleted, isBot.
    QVariantMap profileMap() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> fetchFreshProfile(QString spaceId, QString userId);

    EventBus &m_bus;
    GetUserPublicProfileUseCase &m_getProfile;
    const ApiLogger &m_logger;
    const Clock &m_clock;
    std::optional<MemberProfileData> m_profile;
    bool m_loading = false;
    quint64 m_signOuts = 0;
    Subscription m_panels;
};

} // namespace vintorra

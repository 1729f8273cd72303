/*
 * Holds the one open profile, shows the opener's data at once and replaces it when the service
 * answers. Opening stores the data, announces the panel on the event bus and then starts the
 * refresh; the same bus tells the provider to close when a different panel opens. A refresh may
 * finish long after it began, so it checks that the provider still exists, that no sign-out came
 * between and that the same person is still open before it touches the profile. Views read the
 * result as a map, rebuilt on every read.
 */
#include "presentation/providers/member_profile_provider.h"

#include "domain/events/right_panel_events.h"
#include "core/logging/api_logger.h"
#include "core/utils/task.h"
#include "domain/use_cases/users/get_user_public_profile_use_case.h"

#include <QPointer>

namespace vintorra {

MemberProfileProvider::MemberProfileProvider(EventBus &bus, GetUserPublicProfileUseCase &getProfile,
                                             const ApiLogger &logger, const Clock &clock, QObject *parent)
    : QObject(parent), m_bus(bus), m_getProfile(getProfile), m_logger(logger), m_clock(clock) {
    m_panels = m_bus.on<RightPanelOpenedEvent>(this, [this](const RightPanelOpenedEvent &event) {
        // Opening a profile emits this event too; without the type test it would close the profile
        // it has just set.
        if (event.type != RightPanelType::memberProfile) closeProfile();
    });
}

MemberProfileProvider::~MemberProfileProvider() = default;

void MemberProfileProvider::openProfile(const MemberProfileData &data, const std::optional<QString> &spaceId) {
    // Stored before the event goes out, so whoever reacts to the event already finds the new
    // profile.
    m_profile = data;
    m_bus.emit(RightPanelOpenedEvent(RightPanelType::memberProfile));
    Q_EMIT changed();
    if (!data.isGuest() && spaceId && !spaceId->isEmpty()) spawn(fetchFreshProfile(*spaceId, data.userId), "member profile refresh");
}

void MemberProfileProvider::closeProfile() {
    if (!m_profile) return;
    m_profile.reset();
    Q_EMIT changed();
}

QCoro::Task<> MemberProfileProvider::resetForSignOut() {
    // The new count makes a running refresh stale even if the same person is opened again after
    // the next sign-in, which comparing user ids would miss.
    ++m_signOuts;
    m_loading = false;
    closeProfile();
    co_return;
}

// The ids are taken by value because the coroutine outlives the caller's references.
QCoro::Task<> MemberProfileProvider::fetchFreshProfile(QString spaceId, QString userId) {
    QPointer<MemberProfileProvider> self(this);
    const quint64 signOuts = m_signOuts;
    m_loading = true;
    const auto result = co_await m_getProfile.execute(spaceId, userId);
    // The pointer is tested first, since reading the counter of a destroyed provider would be
    // invalid. After a sign-out the loading flag is left alone: the reset has already cleared it.
    if (!self || signOuts != m_signOuts) co_return;
    if (!m_profile || m_profile->userId != userId) {
        m_loading = false;
        co_return;
    }
    if (result.isSuccess()) {
        const User &user = result.value();
        MemberProfileData fresh;
        fresh.userId = user.userId;
        fresh.displayName = user.displayName();
        fresh.username = user.username;
        fresh.firstName = user.firstName;
        fresh.lastName = user.lastName;
        fresh.avatarUrl = user.avatarUrl;
        fresh.timezone = user.timezone;
        // Role and join date belong to the membership and are not taken from the user record, so
        // the opener's values are carried over.
        fresh.role = m_profile->role;
        fresh.joinedAt = m_profile->joinedAt;
        // The service's user record does not say whether the person is a bot: keep what the opener
        // knew, so a bot's profile never grows a call action. Deletion is the service's word.
        fresh.isBot = m_profile->isBot;
        fresh.isDeleted = user.isDeleted;
        m_profile = fresh;
    } else {
        // On failure the opener's data stays on display.
        m_logger.debug(QStringLiteral("MemberProfileProvider: Failed to fetch fresh profile: ") + result.errorMessage());
    }
    m_loading = false;
    Q_EMIT changed();
}

QVariantMap MemberProfileProvider::profileMap() const {
    if (!m_profile) return {};
    const MemberProfileData &p = *m_profile;
    return {{"userId", p.userId},
            {"isGuest", p.isGuest()},
            {"displayName", p.displayName},
            {"username", p.username},
            {"showUsername", p.displayName != p.username},
            {"fullName", p.hasFullName() ? p.fullName() : QString()},
            {"avatarUrl", p.avatarUrl.value_or(QString())},
            {"role", p.role.value_or(QString())},
            {"timezone", p.timezone ? QVariant(*p.timezone) : QVariant()},
            {"localTime", p.timezone ? MemberProfileData::formatLocalTime(*p.timezone, m_clock.now()) : QString()},
            {"joinedText", p.joinedAt ? MemberProfileData::formatJoinDate(*p.joinedAt) : QString()},
            {"isDeleted", p.isDeleted},
            {"isBot", p.isBot}};
}

} // namespace vintorra

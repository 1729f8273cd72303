#pragma once

#include "presentation/widgets/profile/member_profile_actions.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace vintorra {

class RtcProvider;

// The call side of opening a person's profile. A guest of the current call has no member profile:
// every place that opens profiles asks here first, and the main screen shows the guest's card as a
// dialog when `guestSheetRequested` fires. The direct call of "Позвонить" goes to the call holder.
class GuestParticipantSheets : public QObject, public ProfileCallActions {
    Q_OBJECT

public:
    explicit GuestParticipantSheets(RtcProvider &calls, QObject *parent = nullptr);

    bool tryShowGuestParticipantSheet(const QString &userId, const QString &displayName) override;
    std::optional<QString> currentMediaActivity() const override;
    QCoro::Task<bool> confirmMediaSwitch(QString activity) override;
    void startCall(std::optional<QString> conversationId, QString avatarUrl, QString displayName,
                   std::optional<QString> targetUserId, std::optional<QString> spaceId) override;

Q_SIGNALS:
    // The card of this guest of the current call is to be shown; `displayName` stands in when the
    // call knows no name for the guest.
    void guestSheetRequested(const QString &userId, const QString &displayName);

private:
    QPointer<RtcProvider> m_calls;
};

} // namespace vintorra

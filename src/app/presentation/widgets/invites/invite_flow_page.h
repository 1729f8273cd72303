#pragma once

#include "domain/entities/space_invite_join_state.h"

#include <QString>

namespace vintorra {

class SpaceInviteJoinProvider;

// What the invite-link overlay shows for one state of the join flow: a leading icon (or the
// logo), the texts, whether the space card shows, and up to three buttons by action name
// ("submit", "dismiss", "retry", "cancel", "login", "register", "verify", "hidePending").
struct InviteFlowPage {
    QString icon;  // a Material icon name; "logo" for the application's logo
    QString title;
    QString subtitle;
    bool showsCard = false;
    bool busy = false;          // a spinner instead of buttons
    bool showsErrorBox = false;  // the copyable error text above the buttons
    QString errorText;
    QString primaryLabel, primaryAction;
    QString secondaryLabel, secondaryAction;
    QString tertiaryLabel, tertiaryAction;
};

namespace inviteflow {

// The page for the flow's current state.
InviteFlowPage pageFor(const SpaceInviteJoinProvider &flow);
// "Участников пока нет", "1 участник", "2 участника", "5 участников".
QString membersText(qint64 count);
// Why a link cannot be used, by the preview's or the service's status.
QString invalidTitle(const QString &status);
QString invalidSubtitle(const QString &status);
// The manager's reason, trimmed, or a text for the code.
QString rejectionText(const QString &reason, const QString &code);
// The page column's width: at most 460 from a window of 520, else the whole width.
int columnWidth(int windowWidth);

} // namespace inviteflow

} // namespace vintorra

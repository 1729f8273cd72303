#pragma once

#include <QPointer>
#include <QString>

namespace vintorra {

class SnackBarService;

// A failure of the media of a call that goes on (an unmute a moderator's lock refused, a camera
// that would not start) is told as a brief notice, once per failure: the call pages keep their
// full-page error for calls that failed, and a live call's controls stay in reach.
class LiveCallErrorNotice {
public:
    explicit LiveCallErrorNotice(SnackBarService *notices) : m_notices(notices) {}

    // Called on every change of the call with its current error and whether the call is live on
    // this page. Shows a new error of a live call; an error that went away may be told again.
    void follow(const QString &error, bool live);

private:
    QPointer<SnackBarService> m_notices;
    QString m_told;
};

} // namespace vintorra

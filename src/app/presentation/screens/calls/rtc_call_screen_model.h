#pragma once

#include "presentation/screens/calls/live_call_error_notice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class SnackBarService;

class RtcProvider;

// The page of a direct call: its title (the other person), whether the call is over, its error,
// and hanging up. Closing the page never ends the call; ending the call (here, or by the other
// side without an error) asks once for the page to close.
class RtcCallScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool over READ over NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The full-page error: a call that failed or ended with an error. A live call's media failure
    // is a notice instead, so hanging up is not the only way past it.
    Q_PROPERTY(bool errorOverlay READ errorOverlay NOTIFY changed)
    // The call's conversation (its chat); empty before the call has one.
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY changed)

public:
    explicit RtcCallScreenModel(QObject *parent = nullptr);
    explicit RtcCallScreenModel(RtcProvider *provider, QObject *parent = nullptr,
                                ConversationsProvider *conversations = nullptr, SnackBarService *notices = nullptr);

    RtcProvider *provider() const { return m_provider; }
    // The direct chat's person, else the caller's name, else the first participant who is not the
    // user, else nothing.
    QString title() const;
    // Idle or ended without an error.
    bool over() const;
    QString error() const;
    bool errorOverlay() const;
    QString conversationId() const;

    Q_INVOKABLE void endCall();
    // Leaves what is left of a failed call; the page then closes.
    Q_INVOKABLE void dismissError();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void onCallChanged();
    // Runs the end of the call, then asks for the page to close (once); one at a time.
    void finishThenClose(QCoro::Task<> finish, const char *what);

    QPointer<RtcProvider> m_provider;
    QPointer<ConversationsProvider> m_conversations;
    LiveCallErrorNotice m_errorNotice;
    bool m_ending = false;
    bool m_closeAsked = false;
};

} // namespace vintorra

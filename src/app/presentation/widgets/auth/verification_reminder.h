#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class SessionStateSource;

// Whether the signed-in user still has an unverified e-mail, for the banner that leads back to the
// verification: a user who skipped it after registering keeps a way to it wherever they work.
class VerificationReminder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool needed READ needed NOTIFY changed)
public:
    // For QML: the session state from the service registry; none registered, no reminder.
    explicit VerificationReminder(QObject *parent = nullptr);
    VerificationReminder(SessionStateSource *session, QObject *parent);

    bool needed() const;

signals:
    void changed();

private:
    QPointer<SessionStateSource> m_session;
};

} // namespace vintorra

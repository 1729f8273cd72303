#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class SnackBarService;
class SpaceMembersProvider;

// The "Пригласить по email" dialog: the address is checked as typed (blanks count), sent trimmed
// through the members holder, and the field empties for the next address on success.
class InviteEmailFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString fieldError READ fieldError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit InviteEmailFormModel(QObject *parent = nullptr);
    InviteEmailFormModel(SpaceMembersProvider *members, SnackBarService *snackBar, QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString fieldError() const { return m_fieldError; }
    QString errorText() const { return m_error; }
    bool busy() const;

    Q_INVOKABLE void send();
    // "Email обязателен", "Введите корректный адрес email", or "" for an address.
    static QString checkEmail(const QString &text);

Q_SIGNALS:
    void changed();

private:
    QPointer<SpaceMembersProvider> m_members;
    QPointer<SnackBarService> m_snackBar;
    QString m_spaceId;
    QString m_email;
    QString m_fieldError;
    QString m_error;
    bool m_sending = false;
};

} // namespace vintorra

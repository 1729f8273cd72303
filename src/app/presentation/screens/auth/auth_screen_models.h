#pragma once

#include "presentation/screens/auth/email_verification_model.h"
#include "presentation/screens/auth/login_model.h"
#include "presentation/screens/auth/password_recovery_model.h"
#include "presentation/screens/auth/register_model.h"
#include "presentation/screens/auth/registration_flow_model.h"

#include <qqmlintegration.h>

namespace vintorra {

// The auth screens' models on the registered AuthPort (the accounts side provides it).
// Bases are named with their namespace: Qt 6.4's type registrar finds a QML type's base class only
// by its full name, and without the base qmllint knows none of the inherited properties.

class LoginScreenModel : public vintorra::LoginModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LoginScreenModel(QObject *parent = nullptr);
};

class PasswordRecoveryScreenModel : public vintorra::PasswordRecoveryModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit PasswordRecoveryScreenModel(QObject *parent = nullptr);
};

class EmailVerificationScreenModel : public vintorra::EmailVerificationModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit EmailVerificationScreenModel(QObject *parent = nullptr);
};

class RegisterScreenModel : public vintorra::RegisterModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit RegisterScreenModel(QObject *parent = nullptr);
};

class RegistrationFlowScreenModel : public vintorra::RegistrationFlowModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageId MEMBER m_pageId)
public:
    explicit RegistrationFlowScreenModel(QObject *parent = nullptr);

private:
    int m_pageId = 0;
};

} // namespace vintorra

#pragma once

#include "domain/use_cases/auth/register_use_case.h"

namespace vintorra {

// The registration step of the registration flow: RegisterUseCase with the same arguments.
class HandleRegistrationFlowUseCase {
public:
    explicit HandleRegistrationFlowUseCase(RegisterUseCase &registerUseCase) : m_register(registerUseCase) {}
    QCoro::Task<Result<User>> execute(QString username, QString email, QString password, QString deviceName,
                                      QString userAgent) {
        co_return co_await m_register.execute(std::move(username), std::move(email), std::move(password),
                                              std::move(deviceName), std::move(userAgent));
    }

private:
    RegisterUseCase &m_register;
};

} // namespace vintorra

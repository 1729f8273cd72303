/*
 * Declares the repository for button clicks and modal submissions, which sends both through one
 * private coroutine.
 */
#pragma once

#include "domain/repositories/integration_interactive_repository.h"

namespace vintorra {

class ApiLogger;
class IntegrationHttpClient;

// Bot presses and form submissions over the HTTPS client.
class IntegrationInteractiveRepositoryImpl : public IntegrationInteractiveRepository {
public:
    IntegrationInteractiveRepositoryImpl(IntegrationHttpClient &client, const ApiLogger &logger)
        : m_client(client), m_logger(logger) {}

    QCoro::Task<ButtonClickResponse> clickButton(ButtonClickRequest request) override;
    QCoro::Task<ButtonClickResponse> submitModal(ModalSubmitRequest request) override;

private:
    QCoro::Task<ButtonClickResponse> postFor(QJsonObject body, QString path, QString failureText);

    // Both references must outlive the repository, and the repository must outlive its pending
    // calls, because postFor still reads m_logger after it resumes.
    IntegrationHttpClient &m_client;
    const ApiLogger &m_logger;
};

} // namespace vintorra

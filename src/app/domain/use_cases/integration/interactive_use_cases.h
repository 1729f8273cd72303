#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_interactive_repository.h"

namespace vintorra {

// A press of a bot's control: the ids and the signed token are checked (not blank) before anything
// is sent; the data and the chosen value go as they are.
class ClickInteractiveElementUseCase {
public:
    explicit ClickInteractiveElementUseCase(IntegrationInteractiveRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<ButtonClickResponse>> execute(ButtonClickRequest request);

private:
    IntegrationInteractiveRepository &m_repository;
};

// A submission of a bot's form: the token must not be blank; the values go unchanged.
class SubmitInteractiveModalUseCase {
public:
    explicit SubmitInteractiveModalUseCase(IntegrationInteractiveRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<ButtonClickResponse>> execute(ModalSubmitRequest request);

private:
    IntegrationInteractiveRepository &m_repository;
};

} // namespace vintorra

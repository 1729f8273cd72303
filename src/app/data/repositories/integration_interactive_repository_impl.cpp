/*
 * Posts button clicks and modal submissions through the HTTP client and reads either reply as a
 * ButtonClickResponse. The two public methods differ only in path and failure text, and leave
 * sending, parsing and error handling to one shared coroutine.
 */
#include "data/repositories/integration_interactive_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/datasources/http/integration_http_client.h"

namespace vintorra {

QCoro::Task<ButtonClickResponse> IntegrationInteractiveRepositoryImpl::clickButton(ButtonClickRequest request) {
    co_return co_await postFor(request.toJson(), QStringLiteral("/api/v1/integration/button_click"),
                               QStringLiteral("Failed to send interactive button click: "));
}

QCoro::Task<ButtonClickResponse> IntegrationInteractiveRepositoryImpl::submitModal(ModalSubmitRequest request) {
    co_return co_await postFor(request.toJson(), QStringLiteral("/api/v1/integration/modal_submit"),
                               QStringLiteral("Failed to submit interactive modal: "));
}

QCoro::Task<ButtonClickResponse> IntegrationInteractiveRepositoryImpl::postFor(QJsonObject body, QString path,
                                                                               QString failureText) {
    try {
        const QJsonObject reply = co_await m_client.post(std::move(body), path);
        // Parsed inside the try, so an exception from reading the reply is logged and wrapped like
        // one from sending.
        co_return ButtonClickResponse::fromJson(reply);
    } catch (const ApiException &) {
        // Stands before the general handler so that an ApiException keeps its own type for the
        // caller; it is neither logged here nor given the failure text.
        throw;
    } catch (const std::exception &e) {
        m_logger.error(failureText + errorText(e));
        throw UnknownApiException(failureText + errorText(e));
    }
}

} // namespace vintorra

/*
 * Feeds a QML list with the deliveries of one outgoing webhook. `load` raises the generation
 * counter and starts `loadNow` with the filter of the moment. Once the provider answers, `loadNow`
 * compares its generation with the counter and either fills the rows or sets an error. The webhook
 * and space ids are read as a load starts, so they must be set before it.
 */
#include "presentation/widgets/integration/outgoing_delivery_logs_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/widgets/integration/webhook_delivery_logs_model.h"

namespace vintorra {

OutgoingDeliveryLogsModel::OutgoingDeliveryLogsModel(QObject *parent)
    : OutgoingDeliveryLogsModel(ServiceLocator::instance().find<IntegrationOutgoingWebhooksProvider>(), parent) {}

OutgoingDeliveryLogsModel::OutgoingDeliveryLogsModel(IntegrationOutgoingWebhooksProvider *webhooks, QObject *parent)
    : QObject(parent), m_webhooks(webhooks), m_rows(new DeliveryRowsModel(this)) {}

void OutgoingDeliveryLogsModel::setFilterIndex(int index) {
    // An index that `filterOf` maps to no filter is ignored, like the current one.
    if (index == m_filterIndex || WebhookDeliveryLogsModel::filterOf(index).isEmpty()) return;
    m_filterIndex = index;
    Q_EMIT changed();
    load();
}

void OutgoingDeliveryLogsModel::load() {
    // With load 1 still waiting, a second call makes the counter 2, so answer 1 is dropped.
    spawn(loadNow(++m_generation, WebhookDeliveryLogsModel::filterOf(m_filterIndex)), "OutgoingDeliveryLogsModel.load");
}

QCoro::Task<> OutgoingDeliveryLogsModel::loadNow(quint64 generation, QString filter) {
    if (!m_webhooks) co_return;
    QPointer<OutgoingDeliveryLogsModel> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    const auto deliveries = co_await m_webhooks->loadDeliveries(m_webhookId, filter, m_spaceId);
    // A newer load (another filter, a refresh) has the last word, and the spinner waits for it.
    if (!self || generation != m_generation) co_return;
    m_loading = false;
    QList<DeliveryRow> rows;
    if (deliveries)
        for (const OutgoingWebhookDelivery &delivery : *deliveries) rows.append(DeliveryRow::ofOutgoing(delivery));
    else
        m_error = m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Ошибка загрузки");
    // After a failure the list is empty here, so old rows don't stay beside the error.
    m_rows->setRows(std::move(rows));
    Q_EMIT changed();
}

} // namespace vintorra

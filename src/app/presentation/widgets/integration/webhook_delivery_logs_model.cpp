/*
 * Holds three filtered views of one webhook's delivery log and loads them on demand. Selecting a
 * tab starts a coroutine that marks the tab as loading, asks the provider and then stores either
 * the rows or an error text in that same tab. All properties share the one changed() signal, so
 * QML reads the per-tab flags again after each step.
 */
#include "presentation/widgets/integration/webhook_delivery_logs_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/integration_webhooks_provider.h"

namespace vintorra {

WebhookDeliveryLogsModel::WebhookDeliveryLogsModel(QObject *parent)
    : WebhookDeliveryLogsModel(ServiceLocator::instance().find<IntegrationWebhooksProvider>(), parent) {}

WebhookDeliveryLogsModel::WebhookDeliveryLogsModel(IntegrationWebhooksProvider *webhooks, QObject *parent)
    : QObject(parent), m_webhooks(webhooks) {
    // The row models are created once and only their contents are replaced later, so a pointer
    // handed out by rows() stays the same across reloads.
    for (Tab &tab : m_tabs) tab.rows = new DeliveryRowsModel(this);
}

// The index is checked while still signed, before the cast to size_t. For example, 1 gives
// "success", while 3 and -1 give an empty string.
QString WebhookDeliveryLogsModel::filterOf(int index) {
    static const std::array<QString, kFilterCount> filters{QStringLiteral("all"), QStringLiteral("success"), QStringLiteral("failed")};
    return index >= 0 && index < kFilterCount ? filters.at(static_cast<size_t>(index)) : QString();
}

void WebhookDeliveryLogsModel::setCurrentIndex(int index) {
    // The current index starts at -1, so selecting tab 0 for the first time passes this check and
    // triggers its load.
    if (!valid(index) || index == m_current) return;
    m_current = index;
    Q_EMIT changed();
    const Tab &tab = m_tabs.at(static_cast<size_t>(index));
    // The flags are read after changed() has been emitted, so a load started by a receiver of that
    // signal is seen here. A tab whose first load failed is still not loaded, and selecting it
    // again after another tab retries.
    if (!tab.loaded && !tab.loading) load(index);
}

QVariantList WebhookDeliveryLogsModel::loadingFlags() const {
    QVariantList out;
    for (const Tab &tab : m_tabs) out.append(tab.loading);
    return out;
}

QVariantList WebhookDeliveryLogsModel::listFlags() const {
    QVariantList out;
    for (const Tab &tab : m_tabs) out.append(tab.loaded);
    return out;
}

QStringList WebhookDeliveryLogsModel::errors() const {
    QStringList out;
    for (const Tab &tab : m_tabs) out.append(tab.error);
    return out;
}

DeliveryRowsModel *WebhookDeliveryLogsModel::rows(int index) const {
    return valid(index) ? m_tabs.at(static_cast<size_t>(index)).rows : nullptr;
}
bool WebhookDeliveryLogsModel::isLoading(int index) const { return valid(index) && m_tabs.at(static_cast<size_t>(index)).loading; }
bool WebhookDeliveryLogsModel::hasList(int index) const { return valid(index) && m_tabs.at(static_cast<size_t>(index)).loaded; }
QString WebhookDeliveryLogsModel::error(int index) const {
    return valid(index) ? m_tabs.at(static_cast<size_t>(index)).error : QString();
}

void WebhookDeliveryLogsModel::load(int index) {
    if (!valid(index) || m_tabs.at(static_cast<size_t>(index)).loading) return;
    spawn(loadNow(index), "WebhookDeliveryLogsModel.load");
}

QCoro::Task<> WebhookDeliveryLogsModel::loadNow(int index) {
    if (!m_webhooks) co_return;
    // The model can be destroyed while the request runs. This pointer lives in the coroutine frame
    // and becomes null in that case, so it must be checked before any member is used after the
    // wait.
    QPointer<WebhookDeliveryLogsModel> self(this);
    const QString filter = filterOf(index);
    Tab &tab = m_tabs.at(static_cast<size_t>(index));
    tab.loading = true;
    tab.error.clear();
    Q_EMIT changed();
    const std::optional<QList<WebhookDeliveryLog>> logs = co_await m_webhooks->getDeliveryLogs(m_webhookId, filter, m_spaceId);
    if (!self) co_return;
    Tab &answered = m_tabs.at(static_cast<size_t>(index));
    answered.loading = false;
    if (logs) {
        QList<DeliveryRow> rows;
        for (const WebhookDeliveryLog &log : *logs) rows.append(DeliveryRow::ofIncoming(log));
        answered.rows->setRows(std::move(rows));
        answered.loaded = true;
    } else {
        // On failure the rows and the loaded flag keep their earlier values, so a failed reload
        // leaves the previous list in place beside the error. The provider is checked again
        // because it too may be gone by now.
        answered.error = m_webhooks && m_webhooks->error() ? *m_webhooks->error() : QStringLiteral("Ошибка загрузки");
    }
    Q_EMIT changed();
}

} // namespace vintorra

/*
 * Turns the provider's outgoing webhooks into rows of ready-made display values for QML. The
 * provider's change signal leads to refresh(), which sorts the webhooks, converts each one against
 * a single time and hands the complete list to the keyed base class. data() then reads the stored
 * rows and computes nothing, so a relative time stays as it was at the last rebuild.
 */
#include "presentation/widgets/integration/outgoing_webhook_list_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/utils/webhook_texts.h"

namespace vintorra {

// The values are matched to the struct's fields by position, so their order must follow the
// declaration. Neighbours such as name and host are both strings, and swapping them would still
// compile.
OutgoingWebhookRow OutgoingWebhookRow::of(const OutgoingWebhook &webhook, const QDateTime &now) {
    const webhooktexts::ToneText status = webhooktexts::outgoingStatus(webhook);
    return OutgoingWebhookRow{webhook.id,
                              webhook.name,
                              webhooktexts::hostOf(webhook.url),
                              webhooktexts::eventChips(webhook.eventTypes),
                              webhook.isAutoDisabled(),
                              status.text,
                              status.tone,
                              webhook.isAutoDisabled() ? webhooktexts::autoDisabledLine(webhook.consecutiveFailures)
                                                       : webhooktexts::outgoingSubtitle(webhook, now)};
}

OutgoingWebhookListModel::OutgoingWebhookListModel(QObject *parent)
    : OutgoingWebhookListModel(ServiceLocator::instance().find<IntegrationOutgoingWebhooksProvider>(),
                               ServiceLocator::instance().find<Clock>(),
                               parent) {}

OutgoingWebhookListModel::OutgoingWebhookListModel(IntegrationOutgoingWebhooksProvider *holder, Clock *clock, QObject *parent)
    : KeyedListModel<OutgoingWebhookRow>(parent), m_holder(holder), m_clock(clock) {
    if (!m_holder) return;
    connect(m_holder, &IntegrationStateProvider::changed, this, &OutgoingWebhookListModel::refresh);
    // The signal reports later changes, so webhooks the holder already has need this first pass.
    refresh();
}

void OutgoingWebhookListModel::refresh() {
    if (!m_holder) return;
    // Read once before the loop so that all rows are measured from the same moment; without a
    // clock the system time serves.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    QList<OutgoingWebhookRow> rows;
    for (const OutgoingWebhook &webhook : webhooktexts::sortedOutgoing(m_holder->webhooks()))
        rows.append(OutgoingWebhookRow::of(webhook, now));
    applyRows(std::move(rows));
}

QVariant OutgoingWebhookListModel::data(const QModelIndex &index, int role) const {
    // An index past the end yields an invalid QVariant instead of reaching at() out of range.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OutgoingWebhookRow &row = rows().at(index.row());
    switch (role) {
    case WebhookIdRole: return row.id;
    case NameRole: return row.name;
    case HostRole: return row.host;
    case EventChipsRole: return row.eventChips;
    case AutoDisabledRole: return row.autoDisabled;
    case StatusTextRole: return row.statusText;
    case StatusToneRole: return row.statusTone;
    case SecondLineRole: return row.secondLine;
    default: return {};
    }
}

// QML delegates bind to these names. A new role needs an entry here as well as a case in data(),
// or delegates cannot reach it.
QHash<int, QByteArray> OutgoingWebhookListModel::roleNames() const {
    return {{WebhookIdRole, "webhookId"},   {NameRole, "name"},         {HostRole, "host"},
            {EventChipsRole, "eventChips"}, {AutoDisabledRole, "autoDisabled"}, {StatusTextRole, "statusText"},
            {StatusToneRole, "statusTone"}, {SecondLineRole, "secondLine"}};
}

} // namespace vintorra

/*
 * Turns the incoming webhooks of a provider into list rows for QML. A change signal of the
 * provider leads to refresh, which takes the sorted webhooks, builds a row from each and hands the
 * new list to the keyed base class; data then answers from the stored rows. Without a provider the
 * list stays empty.
 */
#include "presentation/widgets/integration/webhook_list_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/providers/integration_webhooks_provider.h"
#include "presentation/utils/webhook_texts.h"

namespace vintorra {

WebhookRow WebhookRow::of(const Webhook &webhook, const QDateTime &now) {
    const webhooktexts::ToneText status = webhooktexts::incomingStatus(webhook);
    // The values follow the field order of WebhookRow, so two swapped strings would still compile.
    // An automatically disabled webhook gets the line with its failure count; otherwise the
    // subtitle is worked out against now.
    return WebhookRow{webhook.id,
                      webhook.name,
                      webhook.iconEmoji.value_or(QString()),
                      webhook.requireSignature,
                      webhook.isAutoDisabled(),
                      status.text,
                      status.tone,
                      webhook.isAutoDisabled() ? webhooktexts::autoDisabledLine(webhook.consecutiveFailures)
                                               : webhooktexts::incomingSubtitle(webhook, now)};
}

WebhookListModel::WebhookListModel(QObject *parent)
    : WebhookListModel(ServiceLocator::instance().find<IntegrationWebhooksProvider>(),
                       ServiceLocator::instance().find<Clock>(),
                       parent) {}

WebhookListModel::WebhookListModel(IntegrationWebhooksProvider *holder, Clock *clock, QObject *parent)
    : KeyedListModel<WebhookRow>(parent), m_holder(holder), m_clock(clock) {
    if (!m_holder) return;
    connect(m_holder, &IntegrationStateProvider::changed, this, &WebhookListModel::refresh);
    // The signal reports later changes, so the webhooks already held are loaded here.
    refresh();
}

void WebhookListModel::refresh() {
    if (!m_holder) return;
    // One time for the whole pass keeps the relative times of the rows consistent with one
    // another; without a clock the system time serves.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    QList<WebhookRow> rows;
    for (const Webhook &webhook : webhooktexts::sortedIncoming(m_holder->webhooks())) rows.append(WebhookRow::of(webhook, now));
    applyRows(std::move(rows));
}

QVariant WebhookListModel::data(const QModelIndex &index, int role) const {
    // An index kept from before the list shrank may point past the end, which at() must not get.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const WebhookRow &row = rows().at(index.row());
    switch (role) {
    case WebhookIdRole: return row.id;
    case NameRole: return row.name;
    case IconEmojiRole: return row.iconEmoji;
    case RequireSignatureRole: return row.requireSignature;
    case AutoDisabledRole: return row.autoDisabled;
    case StatusTextRole: return row.statusText;
    case StatusToneRole: return row.statusTone;
    case SecondLineRole: return row.secondLine;
    default: return {};
    }
}

QHash<int, QByteArray> WebhookListModel::roleNames() const {
    return {{WebhookIdRole, "webhookId"},   {NameRole, "name"},         {IconEmojiRole, "iconEmoji"},
            {RequireSignatureRole, "requireSignature"}, {AutoDisabledRole, "autoDisabled"}, {StatusTextRole, "statusText"},
            {StatusToneRole, "statusTone"}, {SecondLineRole, "secondLine"}};
}

} // namespace vintorra

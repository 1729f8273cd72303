/*
 * Keeps the offered channels, the chosen ids and the search text apart, so filtering or replacing
 * the channels leaves the choice alone. Changes are announced through one signal, after which the
 * visible list and button text are computed anew.
 */
#include "presentation/widgets/integration/channel_multi_select_model.h"

namespace vintorra {

void ChannelMultiSelectModel::setChannels(const QVariantList &channels) {
    m_channels = channels;
    Q_EMIT changed();
}

void ChannelMultiSelectModel::setSelectedIds(const QStringList &ids) {
    m_selected.clear();
    // Keeps the first of repeated ids: [a, b, a] becomes [a, b]. toggle relies on this, since it
    // removes one occurrence only.
    for (const QString &id : ids)
        if (!m_selected.contains(id)) m_selected.append(id);
    Q_EMIT changed();
}

void ChannelMultiSelectModel::setQuery(const QString &query) {
    if (m_query == query) return;
    m_query = query;
    Q_EMIT changed();
}

QVariantList ChannelMultiSelectModel::visibleChannels() const {
    const QString needle = m_query.trimmed().toLower();
    if (needle.isEmpty()) return m_channels;
    QVariantList out;
    for (const QVariant &channel : m_channels)
        if (channel.toMap().value(QStringLiteral("name")).toString().toLower().contains(needle)) out.append(channel);
    return out;
}

QString ChannelMultiSelectModel::confirmText() const {
    return m_selected.isEmpty() ? QStringLiteral("Все каналы") : QStringLiteral("Готово (%1)").arg(m_selected.size());
}

void ChannelMultiSelectModel::toggle(const QString &id) {
    // removeOne returns false when the id was not chosen, and only then is it appended.
    if (!m_selected.removeOne(id)) m_selected.append(id);
    Q_EMIT changed();
}

void ChannelMultiSelectModel::clear() {
    m_selected.clear();
    Q_EMIT changed();
}

} // namespace vintorra

/*
 * Turns the provider's call state into a list of share chips plus the details of one selected
 * share. The provider's `callChanged` and a new selection both end in `refresh`, which reads the
 * shares anew, corrects the index, rebuilds the rows and then emits `changed`. The getters answer
 * from the list of the last refresh, so they and the chips describe the same moment.
 */
#include "presentation/widgets/calls/screen_share_layout_model.h"

#include "presentation/providers/calls/rtc_provider.h"

namespace vintorra {

ScreenShareLayoutModel::ScreenShareLayoutModel(QObject *parent)
    : QObject(parent), m_rows({"shareKey", "chipLabel", "selected"}) {}

void ScreenShareLayoutModel::setProvider(RtcProvider *provider) {
    if (m_provider == provider) return;
    for (const auto &c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_provider = provider;
    if (provider) m_connections.append(connect(provider, &RtcProvider::callChanged, this, &ScreenShareLayoutModel::refresh));
    Q_EMIT providerChanged();
    refresh();
}

// With no shares this still gives 0, which is no valid place in the list, so the getters below
// test for an empty list before using it.
int ScreenShareLayoutModel::selectedIndex() const {
    // A share that ended took the chosen place with it: the first is shown.
    return m_selectedIndex < m_shares.size() ? m_selectedIndex : 0;
}

// An index outside the list is ignored and the present choice stays.
void ScreenShareLayoutModel::setSelectedIndex(int index) {
    if (index < 0 || index >= m_shares.size() || index == m_selectedIndex) return;
    m_selectedIndex = index;
    refresh();
}

QVariant ScreenShareLayoutModel::stream() const {
    if (m_shares.isEmpty() || !m_shares.at(selectedIndex()).stream) return {};
    return QVariant::fromValue(m_shares.at(selectedIndex()).stream);
}

bool ScreenShareLayoutModel::isLocal() const { return !m_shares.isEmpty() && m_shares.at(selectedIndex()).isLocal; }

QString ScreenShareLayoutModel::caption() const { return m_shares.isEmpty() ? QString() : captionOf(m_shares.at(selectedIndex())); }

QString ScreenShareLayoutModel::shareKey() const { return m_shares.isEmpty() ? QString() : m_shares.at(selectedIndex()).key; }

QString ScreenShareLayoutModel::captionOf(const ScreenShareTileData &share) {
    return share.isLocal ? QStringLiteral("Вы демонстрируете экран") : share.sharerName + QStringLiteral(" демонстрирует экран");
}

void ScreenShareLayoutModel::refresh() {
    m_shares = m_provider ? buildScreenShareTiles(*m_provider) : QList<ScreenShareTileData>{};
    // Corrected before the rows are built, so that one of them carries the selected mark: with
    // index 2 and two shares left, 2 >= 2 puts it back to 0. Without a provider the list is empty
    // and the rows are cleared too.
    if (m_selectedIndex >= m_shares.size()) m_selectedIndex = 0;
    QList<VariantRow> rows;
    for (int i = 0; i < m_shares.size(); ++i) {
        const ScreenShareTileData &share = m_shares.at(i);
        rows.append({share.key,
                     {{QStringLiteral("shareKey"), share.key},
                      {QStringLiteral("chipLabel"), share.isLocal ? QStringLiteral("Ваш экран") : share.sharerName},
                      {QStringLiteral("selected"), i == m_selectedIndex}}});
    }
    m_rows.setRows(rows);
    Q_EMIT changed();
}

} // namespace vintorra

/*
 * Mirrors one user's sound bursts from the provider as a flat list for QML. Setting a different
 * provider or user, or a burstsChanged signal, leads to sync, which compares the wanted bursts
 * with the stored rows by id. Rows are removed and appended one by one instead of resetting the
 * model, so views keep the delegates of those that stay.
 */
#include "presentation/widgets/soundboard/soundboard_bursts_model.h"

namespace vintorra {

SoundboardBurstsModel::SoundboardBurstsModel(QObject *parent) : QAbstractListModel(parent) {}

int SoundboardBurstsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant SoundboardBurstsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_bursts.size()) return {};
    const SoundboardBurst &burst = m_bursts.at(index.row());
    switch (role) {
    case BurstIdRole: return burst.id;
    case EmojiRole: return burst.emoji;
    case NameRole: return burst.name;
    default: return {};
    }
}

QHash<int, QByteArray> SoundboardBurstsModel::roleNames() const {
    return {{BurstIdRole, "burstId"}, {EmojiRole, "emoji"}, {NameRole, "name"}};
}

void SoundboardBurstsModel::setProvider(SoundboardProvider *provider) {
    if (m_provider == provider) return;
    disconnect(m_connection);
    m_provider = provider;
    if (provider) m_connection = connect(provider, &SoundboardProvider::burstsChanged, this, &SoundboardBurstsModel::sync);
    Q_EMIT providerChanged();
    sync();
}

void SoundboardBurstsModel::setUserId(const QString &userId) {
    if (m_userId == userId) return;
    m_userId = userId;
    Q_EMIT userIdChanged();
    sync();
}

void SoundboardBurstsModel::sync() {
    QList<SoundboardBurst> wanted;
    if (m_provider && !m_userId.isEmpty()) wanted = m_provider->burstsByUserId().value(m_userId);
    // The surplus is cut from the front: of three bursts, the last two remain.
    if (wanted.size() > kMaxChips) wanted = wanted.mid(wanted.size() - kMaxChips);
    const int before = count();
    auto isWanted = [&wanted](const QString &id) {
        return std::any_of(wanted.cbegin(), wanted.cend(), [&id](const SoundboardBurst &b) { return b.id == id; });
    };
    // Runs backwards so that a removal does not shift the rows still to be checked.
    for (qsizetype row = m_bursts.size() - 1; row >= 0; --row) {
        if (isWanted(m_bursts.at(row).id)) continue;
        beginRemoveRows({}, int(row), int(row));
        m_bursts.removeAt(row);
        endRemoveRows();
    }
    // A row whose id is already present is left untouched, keeping the emoji and name it came in
    // with.
    for (const SoundboardBurst &burst : wanted) {
        if (std::any_of(m_bursts.cbegin(), m_bursts.cend(), [&burst](const SoundboardBurst &b) { return b.id == burst.id; }))
            continue;
        beginInsertRows({}, count(), count());
        m_bursts.append(burst);
        endInsertRows();
    }
    // One burst leaving while another arrives keeps the count, so no signal is sent.
    if (count() != before) Q_EMIT countChanged();
}

} // namespace vintorra

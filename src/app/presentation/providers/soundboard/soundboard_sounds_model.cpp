/*
 * Turns a catalog of sounds into list rows and keeps two parallel lists, the sounds and the reason
 * each one can't be played. Reasons come from the callback given at construction and are stored,
 * so reading a row doesn't call it. A new catalog goes through setSounds, which edits rows in
 * place, while refreshAvailability updates reasons alone when time has passed. Both lists must
 * change together, inside the same begin and end calls.
 */
#include "presentation/providers/soundboard/soundboard_sounds_model.h"

namespace vintorra {

namespace {
// `ready` leaves the switch and shares the final return. With no default label, a compiler that
// checks enum switches can point out a status added later.
QString soundboardStatusName(SoundboardSoundStatus status) {
    switch (status) {
    case SoundboardSoundStatus::pending: return QStringLiteral("pending");
    case SoundboardSoundStatus::failed: return QStringLiteral("failed");
    case SoundboardSoundStatus::ready: break;
    }
    return QStringLiteral("ready");
}
} // namespace

SoundboardSoundsModel::SoundboardSoundsModel(ReasonOf reasonOf, QObject *parent)
    : QAbstractListModel(parent), m_reasonOf(std::move(reasonOf)) {}

// The list is flat, so a valid parent, meaning one of its rows, has no children.
int SoundboardSoundsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_sounds.size()); }

QVariant SoundboardSoundsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_sounds.size()) return {};
    const SoundboardSound &sound = m_sounds.at(index.row());
    switch (role) {
    case SoundIdRole: return sound.id;
    case NameRole: return sound.name;
    case EmojiRole: return sound.emoji;
    case StatusRole: return soundboardStatusName(sound.status);
    case DisabledRole: return !m_reasons.at(index.row()).isEmpty();
    case ReasonRole: return m_reasons.at(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> SoundboardSoundsModel::roleNames() const {
    return {{SoundIdRole, "soundId"}, {NameRole, "name"},         {EmojiRole, "emoji"},
            {StatusRole, "status"},   {DisabledRole, "disabled"}, {ReasonRole, "reason"}};
}

void SoundboardSoundsModel::setSounds(const QList<SoundboardSound> &sounds) {
    QStringList nextIds;
    for (const SoundboardSound &sound : sounds) nextIds << sound.id;
    // Goes from the bottom up so that a removal doesn't shift the rows still to be checked.
    for (qsizetype row = m_sounds.size() - 1; row >= 0; --row) {
        if (nextIds.contains(m_sounds.at(row).id)) continue;
        beginRemoveRows({}, int(row), int(row));
        m_sounds.removeAt(row);
        m_reasons.removeAt(row);
        endRemoveRows();
    }
    // Before each step the rows above `row` already match the new catalog, given that ids are
    // unique. Example: A, B, C becomes C, A, D. B was removed above, leaving A, C; row 0 moves C
    // up, row 1 finds A in place, row 2 inserts D.
    for (qsizetype row = 0; row < sounds.size(); ++row) {
        const SoundboardSound &sound = sounds.at(row);
        if (row < m_sounds.size() && m_sounds.at(row).id == sound.id) {
            const QString reason = m_reasonOf(sound);
            if (m_sounds.at(row) == sound && m_reasons.at(row) == reason) continue;
            m_sounds[row] = sound;
            m_reasons[row] = reason;
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
            continue;
        }
        qsizetype existing = -1;
        for (qsizetype later = row + 1; later < m_sounds.size(); ++later)
            if (m_sounds.at(later).id == sound.id) existing = later;
        if (existing >= 0) {
            // For a move upwards the destination is the final row itself, which is also what
            // QList::move expects, so both take the same number.
            beginMoveRows({}, int(existing), int(existing), {}, int(row));
            m_sounds.move(existing, row);
            m_reasons.move(existing, row);
            endMoveRows();
            // The move carried the old record along; its content and reason may have changed too,
            // hence the update after it.
            m_sounds[row] = sound;
            m_reasons[row] = m_reasonOf(sound);
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
            continue;
        }
        beginInsertRows({}, int(row), int(row));
        m_sounds.insert(row, sound);
        m_reasons.insert(row, m_reasonOf(sound));
        endInsertRows();
    }
}

void SoundboardSoundsModel::refreshAvailability() {
    for (qsizetype row = 0; row < m_sounds.size(); ++row) {
        const QString reason = m_reasonOf(m_sounds.at(row));
        if (reason == m_reasons.at(row)) continue;
        m_reasons[row] = reason;
        // Names just the two roles that depend on the reason, so delegates needn't read name,
        // emoji or status again.
        Q_EMIT dataChanged(index(int(row)), index(int(row)), {DisabledRole, ReasonRole});
    }
}

} // namespace vintorra

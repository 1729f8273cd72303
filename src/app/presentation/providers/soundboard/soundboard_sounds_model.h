#pragma once

#include "domain/entities/soundboard_sound.h"

#include <QAbstractListModel>

#include <functional>

namespace vintorra {

// The tiles of the sounds panel, in catalog order. Whether a tile can be played changes with time
// (cooldowns, busy rooms), so `refreshAvailability` re-reads it for every row.
class SoundboardSoundsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SoundIdRole = Qt::UserRole + 1, NameRole, EmojiRole, StatusRole, DisabledRole, ReasonRole };
    // The holder's answer for one sound: "" when it can be played, else why not.
    using ReasonOf = std::function<QString(const SoundboardSound &)>;

    explicit SoundboardSoundsModel(ReasonOf reasonOf, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Row-level changes: removed ids leave, new ids come in at their place, the rest are updated.
    void setSounds(const QList<SoundboardSound> &sounds);
    void refreshAvailability();
    const QList<SoundboardSound> &sounds() const { return m_sounds; }

private:
    ReasonOf m_reasonOf;
    QList<SoundboardSound> m_sounds;
    QStringList m_reasons;
};

} // namespace vintorra

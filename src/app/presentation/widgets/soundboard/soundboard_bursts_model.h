#pragma once

#include "presentation/providers/soundboard/soundboard_provider.h"

#include <QAbstractListModel>
#include <algorithm>
#include <QPointer>
#include <qqmlintegration.h>

namespace vintorra {

// The bursts over one participant's tile, oldest first, with row-level changes: a burst that stays
// keeps its row (and its chip its entrance), one that expired leaves, a new one comes in at the end.
// The holder keeps at most two per user; the model never shows more than `kMaxChips` whatever it
// is given.
class SoundboardBurstsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::SoundboardProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int kMaxChips = 2;
    enum Role { BurstIdRole = Qt::UserRole + 1, EmojiRole, NameRole };

    explicit SoundboardBurstsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    SoundboardProvider *provider() const { return m_provider; }
    void setProvider(SoundboardProvider *provider);
    const QString &userId() const { return m_userId; }
    void setUserId(const QString &userId);
    int count() const { return static_cast<int>(m_bursts.size()); }

Q_SIGNALS:
    void providerChanged();
    void userIdChanged();
    void countChanged();

private:
    void sync();

    QPointer<SoundboardProvider> m_provider;
    QMetaObject::Connection m_connection;
    QString m_userId;
    QList<SoundboardBurst> m_bursts;
};

} // namespace vintorra

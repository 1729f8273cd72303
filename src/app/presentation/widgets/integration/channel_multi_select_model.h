#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// The channel sheet: the offered channels filtered by a query, and the chosen ids in the order they
// were chosen (duplicates merged). An empty choice means every channel of the space; ids that are
// chosen but not offered stay chosen and count.
class ChannelMultiSelectModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{id, name, isPublic}]
    Q_PROPERTY(QVariantList channels READ channels WRITE setChannels NOTIFY changed)
    Q_PROPERTY(QStringList selectedIds READ selectedIds WRITE setSelectedIds NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList visibleChannels READ visibleChannels NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)

public:
    using QObject::QObject;

    const QVariantList &channels() const { return m_channels; }
    void setChannels(const QVariantList &channels);
    const QStringList &selectedIds() const { return m_selected; }
    void setSelectedIds(const QStringList &ids);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QVariantList visibleChannels() const;
    QString confirmText() const;

    Q_INVOKABLE bool isSelected(const QString &id) const { return m_selected.contains(id); }
    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    QVariantList m_channels;
    QStringList m_selected;
    QString m_query;
};

} // namespace vintorra

#pragma once

#include "domain/entities/message_parts.h"
#include "presentation/utils/variant_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessagesProvider;

// The reaction presets page of a space: lists the presets, switches one on or off and adds new
// ones, one change at a time. A switch moves only once the service confirmed the change: after
// each success the list is loaded afresh; a failure leaves it as it was and reports its text.
class ReactionPresetsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *presets READ presetModel CONSTANT)  // key, value, label, isDefault, isActive
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    // QML makes it over the registry's message list holder.
    explicit ReactionPresetsModel(QObject *parent = nullptr);
    explicit ReactionPresetsModel(MessagesProvider *messages, QObject *parent = nullptr);

    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &id);
    QAbstractItemModel *presetModel() { return &m_rows; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    bool empty() const { return m_presets.isEmpty(); }
    const QList<ReactionPreset> &presetList() const { return m_presets; }

    Q_INVOKABLE void load();
    // Switches the preset of `key` on or off; ignored while another change is saving.
    Q_INVOKABLE void toggle(const QString &key);
    // Adds a preset from the dialog's fields (trimmed). False, and nothing sent, when the emoji or
    // the key is blank: the dialog then stays open.
    Q_INVOKABLE bool add(const QString &emoji, const QString &key, const QString &label);

signals:
    void changed();
    // A change the service refused, with its text.
    void failed(const QString &text);

private:
    QCoro::Task<> loadPresets(quint64 generation);
    QCoro::Task<> save(ReactionPreset preset);
    void showRows();

    QPointer<MessagesProvider> m_messages;
    VariantRowsModel m_rows{{"key", "value", "label", "isDefault", "isActive"}};
    QString m_spaceId;
    QList<ReactionPreset> m_presets;
    bool m_loading = true;
    bool m_saving = false;
    QString m_error;
    quint64 m_generation = 0;
};

} // namespace vintorra

#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAbstractItemModel;

namespace vintorra {

class SpaceTagsProvider;
class VariantRowsModel;

// One member's tags and the permissions they grant, for the member permissions sheet; follows the
// tags holder. The granted codes are the union of the member's tags' codes, shown read-only over
// the assignable catalog items.
class MemberPermissionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY changed)
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)
    Q_PROPERTY(bool hasGrants READ hasGrants NOTIFY changed)
    Q_PROPERTY(int switchCount READ switchCount NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *permissionsModel READ permissionsModel CONSTANT)
public:
    explicit MemberPermissionsModel(QObject *parent = nullptr);
    MemberPermissionsModel(SpaceTagsProvider *tags, QObject *parent = nullptr);
    ~MemberPermissionsModel() override;

    QString userId() const { return m_userId; }
    void setUserId(const QString &userId);
    QVariantList tags() const { return m_chips; }
    bool hasGrants() const { return !m_granted.isEmpty(); }
    const QStringList &grantedCodes() const { return m_granted; }
    int switchCount() const;
    QAbstractItemModel *permissionsModel() const;

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<SpaceTagsProvider> m_tags;
    QString m_userId;
    QVariantList m_chips;
    QStringList m_granted;
    std::unique_ptr<VariantRowsModel> m_rows;
};

} // namespace vintorra

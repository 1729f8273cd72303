#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAbstractItemModel;

namespace vintorra {

class SpaceTagsProvider;
class VariantRowsModel;

// The tags of the loaded space as the views list them, following the tags holder row by row.
// Without a member: every tag by name, with its carriers and granted codes (the management panel).
// With `memberUserId`: the tags that member lacks, narrowed by `search` (the inline assigner).
class TagListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString memberUserId READ memberUserId WRITE setMemberUserId NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(bool canManageTags READ canManageTags NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString limitLine READ limitLine NOTIFY changed)
    Q_PROPERTY(QString notFoundLine READ notFoundLine NOTIFY changed)
    // Raised with every change of the holder's tags, for views that read `chipsFor`.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit TagListViewModel(QObject *parent = nullptr);  // the registry's tags holder
    TagListViewModel(SpaceTagsProvider *tags, QObject *parent = nullptr);
    ~TagListViewModel() override;

    QAbstractItemModel *rows() const;
    int count() const;
    QString memberUserId() const { return m_memberUserId; }
    void setMemberUserId(const QString &userId);
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    bool canManageTags() const;
    bool showSpinner() const;
    QString errorText() const;
    QString emptyText() const;
    QString limitLine() const;
    QString notFoundLine() const;
    int revision() const { return m_revision; }

    // The member's tags as chips ({id, name, color, icon}), by name.
    Q_INVOKABLE QVariantList chipsFor(const QString &userId) const;
    Q_INVOKABLE void assign(const QString &tagId, const QString &userId);
    Q_INVOKABLE void unassign(const QString &tagId, const QString &userId);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<SpaceTagsProvider> m_tags;
    QString m_memberUserId;
    QString m_search;
    int m_revision = 0;
    std::unique_ptr<VariantRowsModel> m_rows;
};

} // namespace vintorra

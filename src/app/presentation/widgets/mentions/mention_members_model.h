#pragma once

#include "domain/entities/space_member.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QAbstractItemModel;

namespace vintorra {

class GetSpaceMembersUseCase;
class GetSpaceTagAssignmentsUseCase;
class PresenceProvider;
class SpaceMembersProvider;
class VariantRowsModel;

// Who a group mention reaches, for the mention members sheet: every held member ("Все участники"),
// those online ("Участники онлайн") or a tag's carriers ("@name — участники", asked of the service:
// the space's assignments, then those members' records; a lookup that fails says so instead of
// showing an empty list). Rows put members who are online first,
// then by display name, and follow presence changes row by row.
class MentionMembersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "Не удалось загрузить участников" when the tag's carriers could not be asked; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)

public:
    struct Dependencies {
        SpaceMembersProvider *members = nullptr;
        PresenceProvider *presence = nullptr;
        GetSpaceTagAssignmentsUseCase *assignments = nullptr;
        GetSpaceMembersUseCase *getMembers = nullptr;
    };

    explicit MentionMembersModel(QObject *parent = nullptr);
    MentionMembersModel(Dependencies dependencies, QObject *parent = nullptr);
    ~MentionMembersModel() override;

    QString title() const { return m_title; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    int count() const;
    QString countText() const;
    QAbstractItemModel *rows() const;

    // The members of the space, or those of them online. The members the space's list holds when it
    // holds that space's (the members page is open); otherwise the first page is asked of the service,
    // since the list is let go when nobody shows it. Without a space, what the list holds.
    Q_INVOKABLE void showAll(const QString &spaceId = QString());
    Q_INVOKABLE void showOnline(const QString &spaceId = QString());
    Q_INVOKABLE void showTag(const QString &tagId, const QString &tagName, const QString &spaceId);
    // A tag's carriers under a title of the caller's.
    Q_INVOKABLE void showTagMembers(const QString &tagId, const QString &title, const QString &spaceId);
    QCoro::Task<> loadTag(QString tagId, QString spaceId);
    // The tag's carriers in the order the service lists the assignments; nothing when the service
    // could not be asked or refused (and without a space), an empty list when nobody carries it.
    QCoro::Task<std::optional<QList<SpaceMember>>> fetchTagMembers(QString tagId, QString spaceId);
    Q_INVOKABLE void openProfile(const QString &userId, const QString &username, const QString &displayName,
                                 const QString &avatarUrl, double windowWidth);
    // A list given by the caller.
    void showMembers(const QString &title, QList<SpaceMember> members);

Q_SIGNALS:
    void changed();

private:
    void showSpaceMembers(const QString &title, const QString &spaceId, bool onlineOnly);
    QCoro::Task<> loadSpaceMembers(QString spaceId, bool onlineOnly);
    QList<SpaceMember> onlineOf(const QList<SpaceMember> &members) const;
    void refresh();

    Dependencies m_deps;
    QString m_title;
    bool m_loading = false;
    QString m_error;
    QList<SpaceMember> m_members;
    quint64 m_generation = 0;
    std::unique_ptr<VariantRowsModel> m_rows;
};

} // namespace vintorra

#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QAbstractItemModel;

namespace vintorra {

class ConversationsProvider;
class PresenceProvider;
class SpaceMembersProvider;
class SpaceTagsProvider;
class SpacesProvider;

// The members page of one space: the loading sequence (a page of members, then their tags, then
// their presence), the search (trimmed; an empty text loads at once, one character loads nothing,
// two or more wait 450 ms on the Clock after the last change), the next page, the texts of the app
// bar and what the signed-in user may do here. Page-scoped; the lists live in the shared holders.
class SpaceMembersScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    Q_PROPERTY(bool spaceResolved READ spaceResolved NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString semanticLabel READ semanticLabel NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *members READ members CONSTANT)
    Q_PROPERTY(bool hasMembers READ hasMembers NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canManageTags READ canManageTags NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    Q_PROPERTY(QString currentUserId READ currentUserId WRITE setCurrentUserId NOTIFY changed)
    Q_PROPERTY(bool canWrite READ canWrite CONSTANT)
    // Bumped when presences or the minute change, so rows read their status and time again.
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)

public:
    static constexpr Millis kSearchDebounce = 450ms;
    static constexpr qint64 kPageSize = 100;

    struct Dependencies {
        SpacesProvider *spaces = nullptr;
        SpaceMembersProvider *members = nullptr;
        SpaceTagsProvider *tags = nullptr;
        PresenceProvider *presence = nullptr;  // may be null: no status column
        Clock *clock = nullptr;
        ConversationsProvider *conversations = nullptr;  // may be null: no "Написать"
    };

    explicit SpaceMembersScreenModel(QObject *parent = nullptr);  // the registry's holders
    SpaceMembersScreenModel(Dependencies dependencies, QObject *parent = nullptr);
    ~SpaceMembersScreenModel() override;

    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    QString currentUserId() const { return m_currentUserId; }
    void setCurrentUserId(const QString &userId);
    bool spaceResolved() const;
    QString title() const;
    QString subtitle() const;
    QString tooltip() const;
    QString semanticLabel() const;
    QString countText() const;
    QString searchText() const { return m_search; }
    QString searchHint() const;
    QAbstractItemModel *members() const;
    bool hasMembers() const;
    bool isLoading() const;
    bool hasMore() const;
    QString error() const;
    bool canManageTags() const;
    bool canInvite() const;
    int tick() const { return m_tick; }
    bool canWrite() const { return m_deps.conversations != nullptr; }

    // The first page (after the first frame) with the search as it stands.
    Q_INVOKABLE void start();
    QCoro::Task<> loadMembersAndTags(bool nextPage);
    Q_INVOKABLE void loadNextPage();
    Q_INVOKABLE void retry() { start(); }
    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE QString statusText(const QString &userId) const;
    Q_INVOKABLE bool isOnline(const QString &userId) const;
    Q_INVOKABLE QString localTime(const QString &timezone) const;
    // "Написать": opens the direct chat with the member; `directChatOpened` once that has finished.
    Q_INVOKABLE void openProfile(const QString &userId, const QString &username, const QString &displayName,
                                 const QString &avatarUrl, double windowWidth);
    Q_INVOKABLE void writeTo(const QString &userId, const QString &displayName, const QString &avatarUrl);

Q_SIGNALS:
    void changed();
    void tickChanged();
    void directChatOpened();

private:
    struct Title;
    std::optional<Title> resolve() const;
    void bump();

    Dependencies m_deps;
    // The holder whose list this page holds; it may go first when the application closes.
    QPointer<SpaceMembersProvider> m_heldList;
    QString m_spaceId;
    QString m_currentUserId;
    QString m_search;
    std::unique_ptr<ClockTimer> m_debounce;
    DeferredTimer m_minute;
    int m_tick = 0;
};

} // namespace vintorra

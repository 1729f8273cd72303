#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class SpaceInvitesProvider;
class SpaceTagsProvider;
class VariantRowsModel;

// The join requests tab of a space's members page: the pending requests as rows, the ticks for a
// bulk approval (at most 50, in the order ticked; ticks of requests that left the list count for
// nothing), and the decisions. Every call names the tab's own space, never a request's record,
// which may lack it.
class JoinRequestsTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY spaceIdChanged)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(int visibleTickCount READ visibleTickCount NOTIFY changed)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY changed)
    Q_PROPERTY(QString actionError READ actionError NOTIFY changed)

public:
    static constexpr int maxTicks = 50;

    explicit JoinRequestsTabModel(QObject *parent = nullptr);
    JoinRequestsTabModel(SpaceInvitesProvider *invites, SpaceTagsProvider *tags, QObject *parent = nullptr);
    ~JoinRequestsTabModel() override;

    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    QAbstractItemModel *rows() const;
    int visibleTickCount() const { return static_cast<int>(visibleTicks().size()); }
    bool showsSpinner() const;
    QString loadError() const;
    bool isEmpty() const;
    bool hasMore() const;
    bool canLoadMore() const;
    QString actionError() const;

    // Ticks or unticks a request; a tick past the 50th is ignored.
    Q_INVOKABLE void setTicked(const QString &requestId, bool ticked);
    Q_INVOKABLE void approve(const QString &requestId);
    Q_INVOKABLE void reject(const QString &requestId);
    // The ticks a bulk approval would send, in the order ticked (what the question counts).
    Q_INVOKABLE QStringList bulkSelection() const { return visibleTicks(); }
    // Approves the ticked requests (after the view's question); the ticks clear on success and the
    // notice "Одобрено заявок: N" is shown.
    Q_INVOKABLE void approveSelected();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry();

    // A trimmed id of up to 12 characters whole; longer: first four, "…", last four.
    static QString compactUserId(const QString &userId);

Q_SIGNALS:
    void spaceIdChanged();
    void changed();
    // A short notice for the snack bar.
    void notice(const QString &text);

private:
    QStringList visibleTicks() const;
    void rebuild();

    QPointer<SpaceInvitesProvider> m_invites;
    QPointer<SpaceTagsProvider> m_tags;
    QString m_spaceId;
    QStringList m_ticked;
    VariantRowsModel *m_rows;
};

} // namespace vintorra

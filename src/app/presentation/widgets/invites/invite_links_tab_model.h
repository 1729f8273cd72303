#pragma once

#include "domain/entities/space_invite_link.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class Clock;
class SnackBarService;
class SpaceInvitesProvider;
class SpaceTagsProvider;
class SpacesProvider;
class VariantRowsModel;

// The "Приглашения" tab of a space's members page: the default link (create, copy, share,
// recreate, switch on and off, rules), the space's allow-links switch for managers (set at once,
// put back when the service refuses), and the custom links as the active list or the archive.
// Copying and sharing put the address on the clipboard. Every call names the tab's space.
class InviteLinksTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY spaceIdChanged)
    Q_PROPERTY(QAbstractItemModel *customLinks READ customLinks CONSTANT)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool allowInviteLinks READ allowInviteLinks NOTIFY changed)
    Q_PROPERTY(bool switchingAllow READ switchingAllow NOTIFY changed)
    Q_PROPERTY(bool showsSkeleton READ showsSkeleton NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString listError READ listError NOTIFY changed)
    Q_PROPERTY(bool loadingOverList READ loadingOverList NOTIFY changed)
    Q_PROPERTY(QString actionError READ actionError NOTIFY changed)
    Q_PROPERTY(bool hasDefault READ hasDefault NOTIFY changed)
    Q_PROPERTY(QString defaultUrl READ defaultUrl NOTIFY changed)
    Q_PROPERTY(QString defaultStatusLabel READ defaultStatusLabel NOTIFY changed)
    Q_PROPERTY(QString defaultStatusRole READ defaultStatusRole NOTIFY changed)
    Q_PROPERTY(bool defaultActive READ defaultActive NOTIFY changed)
    Q_PROPERTY(bool defaultRequiresApproval READ defaultRequiresApproval NOTIFY changed)
    Q_PROPERTY(QStringList defaultTagIds READ defaultTagIds NOTIFY changed)
    Q_PROPERTY(QString defaultRules READ defaultRules NOTIFY changed)
    Q_PROPERTY(bool canCreateDefault READ canCreateDefault NOTIFY changed)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    Q_PROPERTY(bool isRecreating READ isRecreating NOTIFY changed)
    Q_PROPERTY(bool canCopyDefault READ canCopyDefault NOTIFY changed)
    Q_PROPERTY(bool canRecreateDefault READ canRecreateDefault NOTIFY changed)
    Q_PROPERTY(bool canToggleDefault READ canToggleDefault NOTIFY changed)
    Q_PROPERTY(bool canEditDefault READ canEditDefault NOTIFY changed)
    Q_PROPERTY(bool archiveSelected READ archiveSelected WRITE setArchiveSelected NOTIFY changed)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY changed)
    Q_PROPERTY(QVariantList tagChoices READ tagChoices NOTIFY changed)

public:
    explicit InviteLinksTabModel(QObject *parent = nullptr);
    InviteLinksTabModel(SpaceInvitesProvider *invites, SpaceTagsProvider *tags, SpacesProvider *spaces, Clock *clock,
                        SnackBarService *snackBar, QObject *parent = nullptr);
    ~InviteLinksTabModel() override;

    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    QAbstractItemModel *customLinks() const;
    bool canManage() const;
    bool allowInviteLinks() const { return m_allow; }
    bool switchingAllow() const;
    bool showsSkeleton() const;
    QString loadError() const;
    QString listError() const;
    bool loadingOverList() const;
    QString actionError() const;
    bool hasDefault() const { return defaultLink().has_value(); }
    QString defaultUrl() const;
    QString defaultStatusLabel() const;
    QString defaultStatusRole() const;
    bool defaultActive() const;
    bool defaultRequiresApproval() const;
    QStringList defaultTagIds() const;
    QString defaultRules() const;
    bool canCreateDefault() const;
    bool isGenerating() const;
    bool isRecreating() const;
    bool canCopyDefault() const;
    bool canRecreateDefault() const;
    bool canToggleDefault() const;
    bool canEditDefault() const;
    bool archiveSelected() const { return m_archive; }
    void setArchiveSelected(bool archive);
    int activeCount() const;
    int archivedCount() const;
    QVariantList tagChoices() const;

    Q_INVOKABLE void createAndCopyDefault();
    Q_INVOKABLE void recreateDefault();
    Q_INVOKABLE void setDefaultEnabled(bool enabled);
    // Saves the rules chosen in the settings dialog (the view asks first when they open the link).
    Q_INVOKABLE void saveDefaultRules(bool requireApproval, const QStringList &tagIds);
    // Flips the space's switch at once and puts it back when the service refuses.
    Q_INVOKABLE void setAllowInviteLinks(bool allow);
    Q_INVOKABLE void copy(const QString &url, const QString &message = QString());
    Q_INVOKABLE void share(const QString &url);
    Q_INVOKABLE void revoke(const QString &linkId);
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void spaceIdChanged();
    void changed();

private:
    std::optional<SpaceInviteLink> defaultLink() const;
    bool busyDefault() const;
    void syncAllowFromSpace();
    void rebuild();
    void failed(const QString &fallback);

    QPointer<SpaceInvitesProvider> m_invites;
    QPointer<SpaceTagsProvider> m_tags;
    QPointer<SpacesProvider> m_spaces;
    Clock *m_clock;
    QPointer<SnackBarService> m_snackBar;
    QString m_spaceId;
    bool m_allow = true;
    std::optional<bool> m_spaceAllow;  // the space record's value last seen
    bool m_archive = false;
    VariantRowsModel *m_rows;
};

} // namespace vintorra

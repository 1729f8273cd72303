#pragma once

#include "domain/entities/guest_invite_link.h"
#include "presentation/utils/variant_rows_model.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class GuestInviteProvider;
class SnackBarService;
class SpacesProvider;

// The guest invite sheet of a room: the settings of the next link, the link it has just created
// (shown in place of the form), the copies of the invitation and the bare address, and the room's
// links, active first, each with its revoke. The links themselves live in GuestInviteProvider.
class GuestInviteSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    Q_PROPERTY(int ttlMinutes READ ttlMinutes WRITE setTtlMinutes NOTIFY changed)
    Q_PROPERTY(int maxUses READ maxUses WRITE setMaxUses NOTIFY changed)
    Q_PROPERTY(bool canAudio MEMBER m_canAudio NOTIFY changed)
    Q_PROPERTY(bool canVideo MEMBER m_canVideo NOTIFY changed)
    Q_PROPERTY(bool canScreenShare MEMBER m_canScreenShare NOTIFY changed)
    Q_PROPERTY(bool canChat MEMBER m_canChat NOTIFY changed)
    Q_PROPERTY(bool advancedOpen MEMBER m_advancedOpen NOTIFY changed)
    Q_PROPERTY(bool listOpen MEMBER m_listOpen NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString createButtonText READ createButtonText NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasCreatedLink READ hasCreatedLink NOTIFY changed)
    Q_PROPERTY(QString createdLabel READ createdLabel NOTIFY changed)
    Q_PROPERTY(QString createdJoinUrl READ createdJoinUrl NOTIFY changed)
    Q_PROPERTY(QString linksHeader READ linksHeader NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *links READ linksModel CONSTANT)
    Q_PROPERTY(int linkCount READ linkCount NOTIFY changed)

public:
    static constexpr int copyNoticeMs = 2000;

    explicit GuestInviteSheetModel(QObject *parent = nullptr);
    GuestInviteSheetModel(GuestInviteProvider *invites, SpacesProvider *spaces, SnackBarService *notices,
                          QObject *parent = nullptr);

    QString roomId() const { return m_roomId; }
    void setRoomId(const QString &roomId);
    int ttlMinutes() const { return m_ttlMinutes; }
    void setTtlMinutes(int minutes);
    int maxUses() const { return m_maxUses; }
    void setMaxUses(int uses);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString summary() const;
    QString createButtonText() const;
    bool isLoading() const;
    bool isGenerating() const;
    QString error() const;
    bool hasCreatedLink() const { return m_created.has_value(); }
    QString createdLabel() const { return m_created ? m_created->label.value_or(QString()) : QString(); }
    QString createdJoinUrl() const { return m_created ? m_created->joinUrl : QString(); }
    QString linksHeader() const;
    VariantRowsModel *links() { return &m_rows; }
    QAbstractItemModel *linksModel() { return &m_rows; }
    int linkCount() const { return m_rows.count(); }

    // Loads the room's links; the sheet calls it after its first frame.
    Q_INVOKABLE void open();
    // Creates a link with the settings held; on success it becomes the created link and the label
    // field empties; on failure the form keeps everything.
    Q_INVOKABLE void create();
    // Back to the form with the same settings.
    Q_INVOKABLE void createAnother();
    // The invitation text (empty token: the created link) to the clipboard, with a notice.
    Q_INVOKABLE void copyInvitation(const QString &inviteToken = {});
    // The bare join address to the clipboard, with a notice.
    Q_INVOKABLE void copyLink(const QString &inviteToken = {});
    Q_INVOKABLE void revoke(const QString &inviteToken);

Q_SIGNALS:
    void changed();
    // The label field is to be emptied (after a creation).
    void labelCleared();

private:
    void rebuildRows();
    std::optional<GuestInviteLinkEntity> linkOf(const QString &inviteToken) const;
    void toClipboard(const QString &text, const QString &notice);

    QPointer<GuestInviteProvider> m_invites;
    QPointer<SpacesProvider> m_spaces;
    QPointer<SnackBarService> m_notices;
    QString m_roomId;
    int m_ttlMinutes = 43200;
    int m_maxUses = 100;
    bool m_canAudio = true;
    bool m_canVideo = true;
    bool m_canScreenShare = true;
    bool m_canChat = true;
    bool m_advancedOpen = false;
    bool m_listOpen = true;
    QString m_label;
    std::optional<GuestInviteLinkEntity> m_created;
    VariantRowsModel m_rows;
};

} // namespace vintorra

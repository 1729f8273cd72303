#pragma once

#include "domain/entities/space.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class EventBus;
class GetSpaceMembersUseCase;
class SpaceTagsProvider;
class SpacesProvider;
class UpdateSpaceUseCase;
class UploadSpaceAvatarUseCase;

// The editing state of a space's settings page, made and released with the page. It finds the
// signed-in user's role (owner by the space's owner id, else from the member list; a failed lookup
// shows its error with a retry and leaves the page read-only), holds the picture being cropped,
// uploaded or marked for removal, and saves through the space update, announcing the saved record
// with SpaceUpdatedEvent. Every picture operation, and a change of the page's space, raises the
// picture generation: an upload that ends after it moved on changes nothing.
class EditSpaceProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    Q_PROPERTY(vintorra::Space space READ space NOTIFY changed)
    Q_PROPERTY(QString currentUserId READ currentUserId WRITE setCurrentUserId NOTIFY changed)
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(bool loadingRole READ loadingRole NOTIFY changed)
    Q_PROPERTY(QString roleError READ roleError NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool canManageAvatar READ canManageAvatar NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool uploadingPicture READ uploadingPicture NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool removalPending READ removalPending NOTIFY changed)
    Q_PROPERTY(bool hasPendingPicture READ hasPendingPicture NOTIFY changed)
    Q_PROPERTY(QString pendingPictureSource READ pendingPictureSource NOTIFY changed)
    Q_PROPERTY(bool cropping READ cropping NOTIFY changed)
    Q_PROPERTY(QByteArray pickedBytes READ pickedBytes NOTIFY changed)
    Q_PROPERTY(bool offersRemoval READ offersRemoval NOTIFY changed)
    Q_PROPERTY(bool offersPick READ offersPick NOTIFY changed)

public:
    struct Dependencies {
        std::function<UpdateSpaceUseCase &()> updateSpace;
        std::function<GetSpaceMembersUseCase &()> getMembers;
        std::function<UploadSpaceAvatarUseCase &()> uploadAvatar;
        EventBus *bus = nullptr;
        SpacesProvider *spaces = nullptr;
        SpaceTagsProvider *tags = nullptr;
    };

    explicit EditSpaceProvider(QObject *parent = nullptr);  // the registry's services
    EditSpaceProvider(Dependencies dependencies, QObject *parent = nullptr);
    ~EditSpaceProvider() override;

    QString spaceId() const { return m_space.spaceId; }
    // The page's space, looked up in the space list; another space starts the page's state afresh.
    void setSpaceId(const QString &spaceId);
    void setSpace(const Space &space);
    const Space &space() const { return m_space; }
    QString currentUserId() const { return m_userId; }
    void setCurrentUserId(const QString &userId);
    QString role() const { return m_role.value_or(QString()); }
    bool loadingRole() const { return m_loadingRole; }
    QString roleError() const { return m_roleError; }
    bool canEdit() const;
    bool canManageAvatar() const;
    bool saving() const { return m_saving; }
    bool uploadingPicture() const { return m_uploading; }
    QString error() const { return m_error; }
    bool removalPending() const { return m_removalPending; }
    bool hasPendingPicture() const { return !m_pendingBytes.isEmpty(); }
    QString pendingPictureSource() const;
    const std::optional<QString> &pendingFileId() const { return m_pendingFileId; }
    bool cropping() const { return m_cropping; }
    QByteArray pickedBytes() const { return m_picked; }
    bool offersRemoval() const;
    bool offersPick() const;
    quint64 pictureGeneration() const { return m_pictureGeneration; }

    // After the page's first frame: the role, and the user's permissions in the space.
    Q_INVOKABLE void open();
    Q_INVOKABLE void retryRole();
    QCoro::Task<> loadRole(QString userId);

    Q_INVOKABLE static QString validateName(const QString &name);
    Q_INVOKABLE static QString validateSlug(const QString &slug);
    Q_INVOKABLE static QString validateDescription(const QString &description);
    Q_INVOKABLE bool formHasChanges(const QString &name, const QString &slug, const QString &description) const;
    Q_INVOKABLE bool canSave(const QString &name, const QString &slug, const QString &description) const;

    // Picking and cropping the picture.
    Q_INVOKABLE void pickImage(const QUrl &file);
    void setPickedImage(const QByteArray &bytes);
    Q_INVOKABLE void confirmCrop(const QByteArray &png);
    Q_INVOKABLE void cancelCrop();
    QCoro::Task<> uploadAvatar(QByteArray bytes);
    Q_INVOKABLE void markAvatarForRemoval();

    // The save button: checks the fields, then saves; `saved` on success.
    Q_INVOKABLE void submit(const QString &name, const QString &slug, const QString &description);
    QCoro::Task<bool> saveSpace(QString name, QString slug, QString description);

Q_SIGNALS:
    void changed();
    void saved();
    void snackbar(const QString &text);

private:
    void notify() { Q_EMIT changed(); }
    void resetPicture();

    Dependencies m_deps;
    Space m_space;
    QString m_userId;
    std::optional<QString> m_role;
    bool m_loadingRole = false;
    QString m_roleError;
    quint64 m_roleGeneration = 0;
    bool m_saving = false;
    bool m_uploading = false;
    quint64 m_pictureGeneration = 0;
    QString m_error;
    QByteArray m_pendingBytes;
    std::optional<QString> m_pendingFileId;
    bool m_removalPending = false;
    bool m_cropping = false;
    QByteArray m_picked;
};

} // namespace vintorra

#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/user.h"

#include <QByteArray>
#include <QObject>
#include <QTemporaryFile>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vintorra {

class GetCurrentUserProfileUseCase;
class UpdateProfileUseCase;
class UploadAvatarUseCase;

// The profile editor's state: the own profile, its save, and the upload of a cropped avatar whose
// file id goes with the next save. One per open editor; after release, late results change nothing.
class ProfileProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString firstName READ firstName NOTIFY changed)
    Q_PROPERTY(QString lastName READ lastName NOTIFY changed)
    Q_PROPERTY(QString timezone READ timezone NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QUrl pendingAvatarPreview READ pendingAvatarPreview NOTIFY changed)
    Q_PROPERTY(bool hasPendingAvatarFile READ hasPendingAvatarFile NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(bool isUploadingAvatar READ isUploadingAvatar NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    ProfileProvider(EventBus &bus, GetCurrentUserProfileUseCase &getProfile, std::optional<User> initialProfile,
                    UpdateProfileUseCase &updateProfile, UploadAvatarUseCase &uploadAvatar, QObject *parent = nullptr);
    ~ProfileProvider() override;

    QCoro::Task<> loadProfile();
    QCoro::Task<bool> saveProfile(QString firstName, QString lastName, QString timezone);
    QCoro::Task<> uploadAvatar(QByteArray bytes);

    // For views.
    Q_INVOKABLE void load();                                                          // ends with loadFinished
    Q_INVOKABLE void save(const QString &firstName, const QString &lastName, const QString &timezone);  // saveFinished
    Q_INVOKABLE void startAvatarUpload(const QByteArray &png);
    Q_INVOKABLE void clearError();
    // Whether the form differs from the profile: trimmed names, the time zone as typed, or a
    // pending avatar file id.
    Q_INVOKABLE bool hasChanges(const QString &firstName, const QString &lastName, const QString &timezone) const;
    Q_INVOKABLE bool canSave(bool formFilled, const QString &firstName, const QString &lastName,
                             const QString &timezone) const;
    // Picking is refused while a save or an upload runs.
    Q_INVOKABLE bool canPick() const { return !m_saving && !m_uploading; }

    const std::optional<User> &profile() const { return m_profile; }
    bool hasProfile() const { return m_profile.has_value(); }
    QString username() const { return m_profile ? m_profile->username : QString(); }
    QString email() const { return m_profile ? m_profile->email : QString(); }
    QString firstName() const { return m_profile ? m_profile->firstName.value_or(QString()) : QString(); }
    QString lastName() const { return m_profile ? m_profile->lastName.value_or(QString()) : QString(); }
    QString timezone() const { return m_profile ? m_profile->timezone.value_or(QString()) : QString(); }
    // The large picture when there is one, else the plain address.
    QString avatarUrl() const;
    QUrl pendingAvatarPreview() const;
    const std::optional<QByteArray> &pendingAvatarBytes() const { return m_pendingBytes; }
    const std::optional<QString> &pendingAvatarFileId() const { return m_pendingFileId; }
    bool hasPendingAvatarFile() const { return m_pendingFileId.has_value(); }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isUploadingAvatar() const { return m_uploading; }
    QString errorText() const { return m_error.value_or(QString()); }

Q_SIGNALS:
    void changed();
    void loadFinished();
    void saveFinished(bool saved);

private:
    void setPendingBytes(std::optional<QByteArray> bytes);

    EventBus &m_bus;
    GetCurrentUserProfileUseCase &m_getProfile;
    UpdateProfileUseCase &m_updateProfile;
    UploadAvatarUseCase &m_uploadAvatar;
    std::optional<User> m_profile;
    bool m_loading = false;
    bool m_saving = false;
    bool m_uploading = false;
    std::optional<QString> m_error;
    std::optional<QByteArray> m_pendingBytes;
    std::optional<QString> m_pendingFileId;
    qint64 m_uploadGeneration = 0;
    std::unique_ptr<QTemporaryFile> m_preview;
    int m_previewVersion = 0;
};

} // namespace vintorra

/*
 * Holds the current user's profile for an edit form and takes a new avatar through two steps:
 * uploadAvatar() sends the picture and keeps the returned file id, and saveProfile() passes that
 * id on with the form's fields, then reloads the profile. load(), save() and startAvatarUpload()
 * start these coroutines for callers that do not wait. Saving and uploading shut each other out
 * through m_saving and m_uploading, and changed() tells the views when a step begins or ends.
 */
#include "presentation/providers/profile_provider.h"

#include "domain/events/presence_events.h"
#include "core/utils/task.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "domain/use_cases/users/update_profile_use_case.h"

#include <QDir>
#include <QPointer>
#include <QUrlQuery>

namespace vintorra {

ProfileProvider::ProfileProvider(EventBus &bus, GetCurrentUserProfileUseCase &getProfile,
                                 std::optional<User> initialProfile, UpdateProfileUseCase &updateProfile,
                                 UploadAvatarUseCase &uploadAvatar, QObject *parent)
    : QObject(parent),
      m_bus(bus),
      m_getProfile(getProfile),
      m_updateProfile(updateProfile),
      m_uploadAvatar(uploadAvatar),
      m_profile(std::move(initialProfile)) {}

ProfileProvider::~ProfileProvider() = default;

QString ProfileProvider::avatarUrl() const {
    if (!m_profile) return {};
    if (m_profile->avatarUrls && !m_profile->avatarUrls->large.isEmpty()) return m_profile->avatarUrls->large;
    return m_profile->avatarUrl.value_or(QString());
}

QUrl ProfileProvider::pendingAvatarPreview() const {
    if (!m_pendingBytes || !m_preview) return {};
    QUrl url = QUrl::fromLocalFile(m_preview->fileName());
    // A new picture under the same file name must not come from the view's image cache.
    url.setQuery(QStringLiteral("v=%1").arg(m_previewVersion));
    return url;
}

void ProfileProvider::setPendingBytes(std::optional<QByteArray> bytes) {
    m_pendingBytes = std::move(bytes);
    if (!m_pendingBytes) {
        // Destroying the QTemporaryFile also removes the file from the disk, so the preview goes
        // together with its bytes.
        m_preview.reset();
        return;
    }
    // In the temporary folder: a bare template would put the file in whatever folder the program
    // was started from (an installation folder the user may not write to, or their home).
    m_preview = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("vintorra-avatar-XXXXXX.png")));
    if (m_preview->open()) {
        m_preview->write(*m_pendingBytes);
        // The view opens the file by name while this object still holds it open; unflushed bytes
        // would be missing there.
        m_preview->flush();
    }
    ++m_previewVersion;
}

QCoro::Task<> ProfileProvider::loadProfile() {
    if (m_loading) co_return;
    QPointer<ProfileProvider> self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    auto result = co_await m_getProfile.execute();
    if (!self) co_return;
    // A failed load keeps the profile held before and only sets the error.
    if (result.isSuccess()) m_profile = std::move(result).value();
    else m_error = result.errorMessage();
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<bool> ProfileProvider::saveProfile(QString firstName, QString lastName, QString timezone) {
    // While an upload runs its file id is not known yet, so a save now would miss the new picture.
    if (m_saving || m_uploading) co_return false;
    QPointer<ProfileProvider> self(this);
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    bool saved = false;
    try {
        const auto result = co_await m_updateProfile.execute(m_pendingFileId, firstName, lastName, timezone);
        if (!self) co_return false;
        if (result.isFailure()) {
            m_error = result.errorMessage();
        } else {
            saved = true;
            // Dropped only once the update has gone through: after a refused save the picture and
            // its id are still there for another try.
            setPendingBytes(std::nullopt);
            m_pendingFileId.reset();
            auto reloaded = co_await m_getProfile.execute();
            if (!self) co_return true;
            if (reloaded.isFailure()) {
                // Error and success together: the update is done, so saved stays true, while the
                // profile held here is still the old one.
                m_error = QStringLiteral("Профиль сохранён, но не удалось обновить данные на экране");
            } else {
                m_profile = std::move(reloaded).value();
                m_bus.emit(ProfileUpdatedEvent(*m_profile));
            }
        }
    } catch (const std::exception &e) {
        if (!self) co_return false;
        m_error = QStringLiteral("Ошибка при сохранении: ") + vintorra::errorText(e);
        saved = false;
    }
    m_saving = false;
    Q_EMIT changed();
    co_return saved;
}

QCoro::Task<> ProfileProvider::uploadAvatar(QByteArray bytes) {
    // A save that finishes would clear the pending picture and id from under the new upload.
    if (m_saving) co_return;
    QPointer<ProfileProvider> self(this);
    // Only the newest upload may change the state. If a second starts while the first runs, the
    // counter goes from 1 to 2; the reply to the first finds 1 != 2 and leaves m_uploading alone,
    // since it now belongs to the second.
    const qint64 generation = ++m_uploadGeneration;
    m_uploading = true;
    setPendingBytes(bytes);
    m_error.reset();
    Q_EMIT changed();
    try {
        const auto result = co_await m_uploadAvatar.execute(bytes, QStringLiteral("avatar_cropped.png"));
        if (!self || generation != m_uploadGeneration) co_return;
        if (result.isFailure()) {
            setPendingBytes(std::nullopt);
            m_error = result.errorMessage();
        } else {
            m_pendingFileId = result.value();
        }
    } catch (const std::exception &e) {
        if (!self || generation != m_uploadGeneration) co_return;
        setPendingBytes(std::nullopt);
        m_error = QStringLiteral("Ошибка при загрузке аватара: ") + vintorra::errorText(e);
    }
    m_uploading = false;
    Q_EMIT changed();
}

void ProfileProvider::load() {
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda during the first wait.
    spawn(
        [](QPointer<ProfileProvider> self) -> QCoro::Task<> {
            co_await self->loadProfile();
            if (self) Q_EMIT self->loadFinished();
        }(this),
        "load profile");
}

void ProfileProvider::save(const QString &firstName, const QString &lastName, const QString &timezone) {
    // The texts are taken by value for the same reason: the caller's strings may be gone after the
    // first wait.
    spawn(
        [](QPointer<ProfileProvider> self, QString first, QString last, QString zone) -> QCoro::Task<> {
            const bool saved = co_await self->saveProfile(first, last, zone);
            if (self) Q_EMIT self->saveFinished(saved);
        }(this, firstName, lastName, timezone),
        "save profile");
}

void ProfileProvider::startAvatarUpload(const QByteArray &png) { spawn(uploadAvatar(png), "avatar upload"); }

void ProfileProvider::clearError() {
    if (!m_error) return;
    m_error.reset();
    Q_EMIT changed();
}

// An absent field equals an empty one, and the names are compared trimmed: " Anna " against a
// stored "Anna" is no change. A picture already uploaded counts as a change by itself, but without
// a profile the answer is false.
bool ProfileProvider::hasChanges(const QString &firstName, const QString &lastName, const QString &timezone) const {
    if (!m_profile) return false;
    return firstName.trimmed() != m_profile->firstName.value_or(QString()) ||
           lastName.trimmed() != m_profile->lastName.value_or(QString()) ||
           timezone != m_profile->timezone.value_or(QString()) || m_pendingFileId.has_value();
}

bool ProfileProvider::canSave(bool formFilled, const QString &firstName, const QString &lastName,
                              const QString &timezone) const {
    // Checks the same two flags on which saveProfile() refuses, so the form can tell beforehand.
    return formFilled && !m_saving && !m_uploading && hasChanges(firstName, lastName, timezone);
}

} // namespace vintorra

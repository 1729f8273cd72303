/*
 * Holds the state for editing one space: the user's role, a picture change waiting to be saved,
 * and the save itself. setSpace or setSpaceId chooses the space, and open then looks up the role
 * that decides what may be edited. A new picture is uploaded as soon as its crop is confirmed, but
 * it is attached to the space only by saveSpace. Role lookups and uploads each remember a
 * generation number, and they discard their result when that number has moved on.
 */
#include "presentation/widgets/spaces/edit_space_provider.h"

#include "core/di/service_locator.h"
#include "presentation/utils/registered.h"
#include "core/events/event_bus.h"
#include "core/utils/task.h"
#include "domain/events/space_events.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/providers/current_user_source.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/utils/validators.h"
#include "presentation/widgets/spaces/picked_picture.h"

namespace vintorra {

namespace {


const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");
const QString kMember = QStringLiteral("member");

} // namespace

// std::ref keeps the lambdas returning the registered use cases by reference, not by value. The
// user id is read once here; later changes have to come through setCurrentUserId.
EditSpaceProvider::EditSpaceProvider(QObject *parent)
    : EditSpaceProvider(Dependencies{[] { return std::ref(getIt<UpdateSpaceUseCase>()); },
                                     [] { return std::ref(getIt<GetSpaceMembersUseCase>()); },
                                     [] { return std::ref(getIt<UploadSpaceAvatarUseCase>()); }, registeredOrNull<EventBus>(),
                                     registeredOrNull<SpacesProvider>(), registeredOrNull<SpaceTagsProvider>()},
                        parent) {
    if (auto *user = registeredOrNull<CurrentUserSource>()) {
        if (const auto me = user->currentUser()) m_userId = me->userId;
    }
}

EditSpaceProvider::EditSpaceProvider(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // Permissions arrive separately from the role, so their arrival has to refresh the properties
    // as well.
    if (m_deps.tags) connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &EditSpaceProvider::changed);
}

EditSpaceProvider::~EditSpaceProvider() = default;

void EditSpaceProvider::setSpaceId(const QString &spaceId) {
    if (spaceId == m_space.spaceId) return;
    std::optional<Space> found = m_deps.spaces ? m_deps.spaces->findSpace(spaceId) : std::nullopt;
    Space space = found.value_or(Space{});
    // The id is set even when the list does not know the space. ownerId is then empty, and
    // loadRole asks for the members instead.
    space.spaceId = spaceId;
    setSpace(space);
}

void EditSpaceProvider::setSpace(const Space &space) {
    // Compared before m_space is overwritten. With the same id only the data is refreshed, and the
    // role and pending picture survive.
    const bool another = space.spaceId != m_space.spaceId;
    m_space = space;
    if (another) {
        // Nothing of the previous space carries over: its role, its running lookups and uploads.
        ++m_roleGeneration;
        m_role.reset();
        m_roleError.clear();
        // A lookup that finds its generation outdated returns without clearing this flag. Left
        // set, it would make loadRole refuse the new space.
        m_loadingRole = false;
        m_error.clear();
        resetPicture();
    }
    notify();
}

void EditSpaceProvider::resetPicture() {
    // Makes a running upload drop its outcome. That upload then no longer clears m_uploading
    // itself, so it is cleared here.
    ++m_pictureGeneration;
    m_uploading = false;
    m_pendingBytes.clear();
    m_pendingFileId.reset();
    m_removalPending = false;
    m_cropping = false;
    m_picked.clear();
}

void EditSpaceProvider::setCurrentUserId(const QString &userId) {
    if (m_userId == userId) return;
    m_userId = userId;
    notify();
}

// An unset role equals neither string, so nothing is editable until the lookup has answered.
bool EditSpaceProvider::canEdit() const { return m_role == kOwner || m_role == kAdmin; }

bool EditSpaceProvider::canManageAvatar() const { return m_role == kOwner; }

QString EditSpaceProvider::pendingPictureSource() const { return pickedpicture::dataUrl(m_pendingBytes); }

bool EditSpaceProvider::offersPick() const { return canManageAvatar() && !m_uploading && !m_saving; }

bool EditSpaceProvider::offersRemoval() const {
    // There must be something to remove, either the saved picture or one picked since, and removal
    // must not be marked already.
    return offersPick() && !m_removalPending && (m_space.hasAvatar() || !m_pendingBytes.isEmpty());
}

// The role and the permissions load independently, so neither waits for the other. Both need a
// user and a space.
void EditSpaceProvider::open() {
    if (m_userId.isEmpty() || m_space.spaceId.isEmpty()) return;
    spawn(loadRole(m_userId), "EditSpaceProvider.loadRole");
    if (m_deps.tags) spawn(m_deps.tags->ensurePermissionsLoaded(m_space.spaceId, m_userId), "EditSpaceProvider.permissions");
}

void EditSpaceProvider::retryRole() {
    if (m_userId.isEmpty()) return;
    spawn(loadRole(m_userId), "EditSpaceProvider.retryRole");
}

// Finds the user's role, from the space itself when they own it, otherwise through a member
// lookup. A lookup already under way is not doubled.
QCoro::Task<> EditSpaceProvider::loadRole(QString userId) {
    if (m_loadingRole) co_return;
    // The owner is known without a request. The emptiness check keeps an unknown owner from
    // matching an empty user id.
    if (!m_space.ownerId.isEmpty() && m_space.ownerId == userId) {
        m_role = kOwner;
        m_roleError.clear();
        notify();
        co_return;
    }
    QPointer<EditSpaceProvider> self(this);
    const quint64 generation = m_roleGeneration;
    m_loadingRole = true;
    m_roleError.clear();
    m_error.clear();
    notify();
    GetSpaceMembersUseCase::Options options;
    // Restricted to this one user, so the first entry of the answer is taken as theirs.
    options.filterUserIds = QStringList{userId};
    const auto result = co_await m_deps.getMembers().execute(m_space.spaceId, options);
    if (!self || generation != m_roleGeneration) co_return;
    if (result.isSuccess()) {
        // A user missing from the answer gets the plain member role, which canEdit refuses.
        m_role = result.value().isEmpty() ? kMember : result.value().first().role;
    } else {
        // Shown above the read-only view with a retry: a failed lookup must not pass for "no right".
        m_role = kMember;
        m_roleError = result.errorMessage();
    }
    m_loadingRole = false;
    notify();
}

QString EditSpaceProvider::validateName(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("Название пространства обязательно");
    if (name.size() > 100) return QStringLiteral("Название пространства должно быть менее 100 символов");
    return {};
}

// No message from the validator means a valid slug, returned here as an empty string.
QString EditSpaceProvider::validateSlug(const QString &slug) { return Validators::spaceSlug(slug).value_or(QString()); }

QString EditSpaceProvider::validateDescription(const QString &description) {
    return description.size() > 500 ? QStringLiteral("Описание должно быть менее 500 символов") : QString();
}

bool EditSpaceProvider::formHasChanges(const QString &name, const QString &slug, const QString &description) const {
    // The fields are compared trimmed, as submit sends them, so "Team " against a stored "Team" is
    // no change. A picture counts once its upload has returned an id.
    return name.trimmed() != m_space.name || slug.trimmed() != m_space.slug || description.trimmed() != m_space.description ||
           m_pendingFileId.has_value() || m_removalPending;
}

bool EditSpaceProvider::canSave(const QString &name, const QString &slug, const QString &description) const {
    return !m_saving && !m_uploading && formHasChanges(name, slug, description);
}

void EditSpaceProvider::pickImage(const QUrl &file) {
    // Tested before the file is read, although setPickedImage repeats the checks for callers that
    // hand over bytes directly.
    if (m_uploading || m_saving || m_cropping) return;
    QString failure;
    const QByteArray png = pickedpicture::fromFile(file, &failure);
    if (png.isEmpty()) {
        Q_EMIT snackbar(failure);
        return;
    }
    setPickedImage(png);
}

void EditSpaceProvider::setPickedImage(const QByteArray &bytes) {
    if (m_uploading || m_saving || m_cropping || bytes.isEmpty()) return;
    m_picked = bytes;
    m_cropping = true;
    notify();
}

// Cropping ends in any case; with an empty result nothing is uploaded.
void EditSpaceProvider::confirmCrop(const QByteArray &png) {
    m_cropping = false;
    m_picked.clear();
    notify();
    if (!png.isEmpty()) spawn(uploadAvatar(png), "EditSpaceProvider.uploadAvatar");
}

void EditSpaceProvider::cancelCrop() {
    m_cropping = false;
    m_picked.clear();
    notify();
}

// Uploads the cropped picture for the space being edited and keeps the returned id in
// m_pendingFileId until a save.
QCoro::Task<> EditSpaceProvider::uploadAvatar(QByteArray bytes) {
    if (m_saving || !canManageAvatar()) co_return;
    QPointer<EditSpaceProvider> self(this);
    // Taking a new number makes this the current picture operation, so an earlier upload still
    // running drops its result.
    const quint64 generation = ++m_pictureGeneration;
    const QString spaceId = m_space.spaceId;
    m_uploading = true;
    // Set before the upload finishes, so pendingPictureSource can show the picture meanwhile; a
    // failure clears it again.
    m_pendingBytes = bytes;
    m_removalPending = false;
    m_error.clear();
    notify();
    // Stays empty if the call throws, which separates an exception from a failure the use case
    // returned.
    std::optional<Result<QString>> result;
    QString thrown;
    try {
        result = co_await m_deps.uploadAvatar().execute(bytes, spaceId);
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    }
    // The page is gone, or a newer picture operation or another space took over: drop the outcome.
    if (!self || generation != m_pictureGeneration) co_return;
    if (!result) {
        m_pendingBytes.clear();
        m_error = QStringLiteral("Ошибка при загрузке аватара: ") + thrown;
    } else if (result->isFailure()) {
        m_pendingBytes.clear();
        m_error = result->errorMessage();
    } else {
        m_pendingFileId = result->value();
    }
    m_uploading = false;
    notify();
}

// Only marks the removal; saveSpace passes it on as clearAvatar. A running upload is disowned
// through the generation, so it cannot bring a picture back afterwards.
void EditSpaceProvider::markAvatarForRemoval() {
    if (!canManageAvatar()) return;
    ++m_pictureGeneration;
    m_uploading = false;
    m_pendingBytes.clear();
    m_pendingFileId.reset();
    m_removalPending = true;
    m_error.clear();
    notify();
}

void EditSpaceProvider::submit(const QString &name, const QString &slug, const QString &description) {
    if (m_saving) return;
    if (!validateName(name).isEmpty() || !validateSlug(slug).isEmpty() || !validateDescription(description).isEmpty()) return;
    QPointer<EditSpaceProvider> self(this);
    // The values are passed as parameters, not captured. A coroutine copies its parameters into
    // its frame, while captures would live in the temporary lambda, which is gone once this
    // statement ends.
    spawn(
        [](QPointer<EditSpaceProvider> self, QString name, QString slug, QString description) -> QCoro::Task<> {
            const bool ok = co_await self->saveSpace(name, slug, description);
            // The provider may have been destroyed during the save, so the pointer is tested
            // before the signal is sent.
            if (self && ok) Q_EMIT self->saved();
        }(self, name.trimmed(), slug.trimmed(), description.trimmed()),
        "EditSpaceProvider.submit");
}

QCoro::Task<bool> EditSpaceProvider::saveSpace(QString name, QString slug, QString description) {
    // During an upload the new file id is not known yet, so a save would leave the picture out.
    if (m_saving || m_uploading) co_return false;
    QPointer<EditSpaceProvider> self(this);
    m_saving = true;
    m_error.clear();
    notify();
    UpdateSpaceUseCase::Options options;
    options.name = name;
    options.slug = slug;
    options.description = description;
    options.clearAvatar = m_removalPending;
    // Both values are copied before the wait, so the request does not depend on members that may
    // change meanwhile.
    const std::optional<QString> fileId = m_pendingFileId;
    const QString spaceId = m_space.spaceId;
    std::optional<Result<Space>> result;
    QString thrown;
    try {
        result = co_await m_deps.updateSpace().execute(spaceId, fileId, options);
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    }
    if (!self) co_return false;
    m_saving = false;
    if (!result) {
        m_error = QStringLiteral("Error saving space: ") + thrown;
        notify();
        co_return false;
    }
    if (result->isFailure()) {
        m_error = result->errorMessage();
        notify();
        co_return false;
    }
    // The returned space becomes the baseline that formHasChanges compares with.
    m_space = result->value();
    // Once saved, the pending picture state is spent; keeping it would make the form still look
    // changed.
    ++m_pictureGeneration;
    m_pendingBytes.clear();
    m_pendingFileId.reset();
    m_removalPending = false;
    // Published after the local state is settled, so a listener that reads this provider finds the
    // saved values.
    if (m_deps.bus) m_deps.bus->emit(SpaceUpdatedEvent(m_space));
    notify();
    co_return true;
}

} // namespace vintorra

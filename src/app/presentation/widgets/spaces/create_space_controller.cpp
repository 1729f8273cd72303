/*
 * Drives the creation of a space together with an optional picture. A picked image waits in
 * m_picked while it is being cropped, and confirmCrop moves the framed result to m_avatarBytes.
 * submit starts a coroutine that creates the space first, because the upload needs its id, then
 * uploads the picture and attaches it. A picture failure is reported through snackbar but does not
 * stop finished from being emitted.
 */
#include "presentation/widgets/spaces/create_space_controller.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "domain/use_cases/spaces/update_space_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/spaces/picked_picture.h"


namespace vintorra {


// std::ref matters here: a lambda with a deduced return type would return the use case by value,
// not a reference to the registered one. The space list may be unregistered and is then null.
CreateSpaceController::CreateSpaceController(QObject *parent)
    : CreateSpaceController(Dependencies{ServiceLocator::instance().isRegistered<SpacesProvider>() ? &getIt<SpacesProvider>() : nullptr,
                                         [] { return std::ref(getIt<UploadSpaceAvatarUseCase>()); },
                                         [] { return std::ref(getIt<UpdateSpaceUseCase>()); }},
                            parent) {}

CreateSpaceController::CreateSpaceController(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // busy() also depends on the list's loading state, so its status changes must refresh this
    // controller's properties.
    if (m_deps.spaces) m_spacesConnection = connect(m_deps.spaces, &SpacesProvider::statusChanged, this, &CreateSpaceController::changed);
}

CreateSpaceController::~CreateSpaceController() = default;

bool CreateSpaceController::busy() const { return m_creating || (m_deps.spaces && m_deps.spaces->isLoading()); }

QString CreateSpaceController::avatarSource() const { return pickedpicture::dataUrl(m_avatarBytes); }

QString CreateSpaceController::pickedSource() const { return pickedpicture::dataUrl(m_picked); }

QString CreateSpaceController::validateName(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("Название пространства обязательно");
    if (name.size() > 100) return QStringLiteral("Название пространства должно быть не более 100 символов");
    return {};
}

QString CreateSpaceController::validateDescription(const QString &description) {
    if (description.size() > 500) return QStringLiteral("Описание должно быть не более 500 символов");
    return {};
}

void CreateSpaceController::submit(const QString &name, const QString &description) {
    spawn(handleCreateSpace(name, description), "CreateSpaceController.submit");
}

// The strings are taken by value because the coroutine outlives the call, and references could
// dangle after the first suspension.
QCoro::Task<> CreateSpaceController::handleCreateSpace(QString name, QString description) {
    if (busy()) co_return;
    // Set before validation, so an attempt with invalid fields also counts as submitted.
    m_submitted = true;
    if (!validateName(name).isEmpty() || !validateDescription(description).isEmpty() || !m_deps.spaces) {
        notify();
        co_return;
    }
    // The page may close during any wait. The pointer then turns null, and it is checked after
    // each co_await before members are touched.
    QPointer<CreateSpaceController> self(this);
    m_creating = true;
    m_error.clear();
    notify();

    const std::optional<Space> created = co_await m_deps.spaces->createSpace(name.trimmed(), description.trimmed());
    if (!self) co_return;
    if (!created) {
        m_creating = false;
        m_error = m_deps.spaces->errorText();
        // Covers a creation that returned no space and left no error text.
        if (m_error.isEmpty()) m_error = QStringLiteral("Не удалось получить созданное пространство");
        notify();
        co_return;
    }

    // The picture goes to the space this request created, whatever is current by now.
    QString pictureFailure;
    if (!m_avatarBytes.isEmpty()) {
        // clearAvatar can run while the upload is pending, so the upload works on its own copy of
        // the bytes.
        const QByteArray bytes = m_avatarBytes;
        // The space already exists by now, so an exception becomes a message instead of ending the
        // flow before finished.
        try {
            const auto uploaded = co_await m_deps.uploadAvatar().execute(bytes, created->spaceId);
            if (!self) co_return;
            if (uploaded.isFailure()) {
                pictureFailure = uploaded.errorMessage();
            } else {
                // Uploading alone does not change the space; this second request links the
                // uploaded file to it.
                const auto attached = co_await m_deps.updateSpace().execute(created->spaceId, uploaded.value(), {});
                if (!self) co_return;
                if (attached.isFailure()) pictureFailure = attached.errorMessage();
            }
        } catch (const std::exception &e) {
            pictureFailure = QStringLiteral("Не удалось загрузить аватар: ") + QString::fromUtf8(e.what());
        }
    }
    if (!self) co_return;
    m_creating = false;
    notify();
    if (!pictureFailure.isEmpty())
        Q_EMIT snackbar(QStringLiteral("Пространство создано, но не удалось загрузить аватар: ") + pictureFailure);
    Q_EMIT finished();
}

void CreateSpaceController::pickImage(const QUrl &file) {
    // A new pick is refused during cropping, so the picture being framed is not swapped, and
    // during creation.
    if (m_creating || m_cropping) return;
    QString failure;
    const QByteArray png = pickedpicture::fromFile(file, &failure);
    if (png.isEmpty()) {
        Q_EMIT snackbar(failure);
        return;
    }
    m_picked = png;
    m_cropping = true;
    notify();
}

void CreateSpaceController::setPickedImage(const QByteArray &bytes) {
    if (m_creating || m_cropping) return;
    QString failure;
    const QByteArray png = pickedpicture::fromBytes(bytes, &failure);
    if (png.isEmpty()) {
        Q_EMIT snackbar(failure);
        return;
    }
    m_picked = png;
    m_cropping = true;
    notify();
}

void CreateSpaceController::confirmCrop(const QByteArray &png) {
    // Empty bytes leave the crop step open with the picked picture still in place.
    if (!m_cropping || png.isEmpty()) return;
    m_avatarBytes = png;
    m_picked.clear();
    m_cropping = false;
    notify();
}

// Only the pending pick is dropped; a picture confirmed earlier stays.
void CreateSpaceController::cancelCrop() {
    m_picked.clear();
    m_cropping = false;
    notify();
}

void CreateSpaceController::clearAvatar() {
    m_avatarBytes.clear();
    notify();
}

} // namespace vintorra

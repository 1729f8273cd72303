/*
 * Builds the profile editor's holder from the service locator and reads picked pictures for it.
 * The user known at construction is passed to the base as its starting value.
 */
#include "presentation/screens/profile/edit_profile_model.h"

#include "core/di/service_locator.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"
#include "domain/use_cases/users/get_current_user_profile_use_case.h"
#include "domain/use_cases/users/update_profile_use_case.h"
#include "platform/image_picker.h"

namespace vintorra {

namespace {

// The signed-in user as the editor opens with; the authentication holder registers the source.
std::optional<User> signedInUser() {
    auto &locator = ServiceLocator::instance();
    // With no registered source the editor starts without a user instead of asking the locator for
    // an absent object.
    if (!locator.isRegistered<CurrentUserSource>()) return std::nullopt;
    return locator.get<CurrentUserSource>().currentUser();
}

} // namespace

EditProfileModel::EditProfileModel(QObject *parent)
    : ProfileProvider(getIt<EventBus>(), getIt<GetCurrentUserProfileUseCase>(), signedInUser(),
                      getIt<UpdateProfileUseCase>(), getIt<UploadAvatarUseCase>(), parent) {}

QByteArray EditProfileModel::readPickedImage(const QUrl &fileUrl) {
    const ImagePicker::Picked picked = ImagePicker::read(fileUrl);
    if (picked.bytes) return *picked.bytes;
    // The signal goes out before the empty array is returned, so the caller can treat empty bytes
    // as a failure already reported.
    Q_EMIT pickFailed(QStringLiteral("Не удалось выбрать изображение: ") + picked.error);
    return {};
}

} // namespace vintorra

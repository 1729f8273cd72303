#pragma once

#include "presentation/providers/current_user_source.h"
#include "presentation/providers/profile_provider.h"

#include <qqmlintegration.h>

namespace vintorra {

// The profile editor's own holder, built from the registry's use cases, plus reading a picked
// picture for the cropper.
class EditProfileModel : public vintorra::ProfileProvider {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit EditProfileModel(QObject *parent = nullptr);

    // The picked file's bytes (scaled to fit 1024 × 1024), or an empty array after `pickFailed`.
    Q_INVOKABLE QByteArray readPickedImage(const QUrl &fileUrl);

Q_SIGNALS:
    void pickFailed(const QString &message);
};

} // namespace vintorra

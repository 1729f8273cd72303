#pragma once

#include "domain/entities/space.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class SpacesProvider;
class UpdateSpaceUseCase;
class UploadSpaceAvatarUseCase;

// The editing state of the create-space page, created and released with it: validation, the
// picture picked and cropped before the space exists, and the create flow (create through the
// space list, then upload the picture for the space that was created and attach it).
class CreateSpaceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool submitted READ submitted NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool cropping READ cropping NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY changed)
    Q_PROPERTY(QString pickedSource READ pickedSource NOTIFY changed)
    // The picture waiting to be framed, for the crop widget.
    Q_PROPERTY(QByteArray pickedBytes READ pickedBytes NOTIFY changed)

public:
    static constexpr int kPickMaxPixels = 1024;
    static constexpr int kAvatarPixels = 512;

    struct Dependencies {
        SpacesProvider *spaces = nullptr;
        // Taken at the moment of use, like the page takes them from the registry.
        std::function<UploadSpaceAvatarUseCase &()> uploadAvatar;
        std::function<UpdateSpaceUseCase &()> updateSpace;
    };

    // For QML: everything comes from the service registry.
    explicit CreateSpaceController(QObject *parent = nullptr);
    CreateSpaceController(Dependencies dependencies, QObject *parent = nullptr);
    ~CreateSpaceController() override;

    bool creating() const { return m_creating; }
    bool busy() const;
    bool submitted() const { return m_submitted; }
    QString error() const { return m_error; }
    bool cropping() const { return m_cropping; }
    bool hasAvatar() const { return !m_avatarBytes.isEmpty(); }
    const QByteArray &avatarBytes() const { return m_avatarBytes; }
    QString avatarSource() const;
    QString pickedSource() const;
    const QByteArray &pickedBytes() const { return m_picked; }

    // Field messages; empty when valid. Lengths count UTF-16 units of the text as typed.
    Q_INVOKABLE static QString validateName(const QString &name);
    Q_INVOKABLE static QString validateDescription(const QString &description);

    // The create button.
    Q_INVOKABLE void submit(const QString &name, const QString &description);
    QCoro::Task<> handleCreateSpace(QString name, QString description);

    // Picking: a file (scaled to at most 1024 pixels a side) or bytes already read; then cropping.
    Q_INVOKABLE void pickImage(const QUrl &file);
    void setPickedImage(const QByteArray &bytes);
    // The crop widget's framed picture (PNG) becomes the space's picture.
    Q_INVOKABLE void confirmCrop(const QByteArray &png);
    Q_INVOKABLE void cancelCrop();
    Q_INVOKABLE void clearAvatar();

Q_SIGNALS:
    void changed();
    // The space exists: close the page (or replace it with the main screen).
    void finished();
    void snackbar(const QString &text);

private:
    void notify() { Q_EMIT changed(); }

    Dependencies m_deps;
    bool m_creating = false;
    bool m_submitted = false;
    QString m_error;
    bool m_cropping = false;
    QByteArray m_picked;
    QByteArray m_avatarBytes;
    QMetaObject::Connection m_spacesConnection;
};

} // namespace vintorra

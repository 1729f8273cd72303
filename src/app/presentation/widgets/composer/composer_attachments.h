#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

#include <qcoro/qcorotask.h>

Q_MOC_INCLUDE("presentation/widgets/image_editor/image_editor_model.h")

namespace vintorra {

class AttachmentProvider;
class Clock;
class EventBus;
class FileUploadService;
class ImageEditorModel;
class SpacesProvider;
class CameraCapture;

// The files chosen for the composer's next message: one list per conversation (leaving one cancels
// its uploads that were never sent), filled from the picker, a drop and the clipboard under the
// current space's limits, and the image editor opened on a pending picture. Notices for the user
// are told, not shown; the composer shows them.
class ComposerAttachments : public QObject {
    Q_OBJECT
public:
    struct Bindings {
        FileUploadService *uploads = nullptr;
        EventBus *bus = nullptr;
        QPointer<SpacesProvider> spaces;   // the limits of the current space
        std::function<QString()> spaceId;  // the current space
        CameraCapture *camera = nullptr;   // the "Камера" of the attach menu; none: no camera
    };

    using QObject::QObject;
    ~ComposerAttachments() override;

    void bind(Bindings bindings);
    // The editor's and the pasted pictures' time.
    void setClock(Clock *clock) { m_clock = clock; }
    // None while no conversation is open or nothing uploads.
    AttachmentProvider *provider() const { return m_provider; }
    // Another conversation (or none): a list of its own.
    void renew(const QString &conversationId);

    void addFiles(const QList<QUrl> &urls, bool dropped);
    // Whether a picker (or the camera) may open: false, with the limit's notice, when no slot is free.
    bool mayPick();
    // Whether there is a camera to take a photo with.
    bool hasCamera() const;
    // Takes a photo and adds it as a picture of this conversation's list (the limits as for the
    // pickers); a conversation left meanwhile gets nothing. A camera failure shows no notice.
    QCoro::Task<> takePhoto();
    // False when the clipboard holds neither a picture nor files.
    bool paste();
    void retry(const QString &id);
    void remove(const QString &id);
    // Opens the editor on a pending picture that is not a GIF; its result replaces the picture's
    // bytes while the list is still this conversation's.
    void edit(const QString &id);

Q_SIGNALS:
    // The list (or what it holds) changed.
    void changed();
    // Another list took the place of the last one.
    void providerChanged();
    void notice(const QString &text);
    // The view shows the editor full screen until it is closed; it deletes itself then.
    void imageEditorRequested(vintorra::ImageEditorModel *editor);

private:
    struct Context;
    Context context() const;
    void tell(const QStringList &notices);

    Bindings m_bindings;
    Clock *m_clock = nullptr;
    QString m_conversationId;
    AttachmentProvider *m_provider = nullptr;  // a child, one per conversation
    QPointer<ImageEditorModel> m_editor;       // the one open editor
};

} // namespace vintorra

#pragma once

#include "domain/services/media/media_stream.h"

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QTransform>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

namespace vintorra {

class RtcProvider;

namespace streamrenderer {

// A producer's rotation as the picture is turned: 90, 180 and 270 as they are, anything else 0
// (a peer's value is not trusted to be a quarter turn).
int sanitizedRotation(int degrees);

// Where a picture goes in an area: the part of the frame shown (`source`, in frame pixels), the
// rectangle it is drawn into around the origin (`target`), and the turn and mirror that put that
// rectangle in the area (`transform`). The aspect is always kept: `cover` fills the area and crops
// the picture, otherwise the whole picture fits inside.
struct Placement {
    QRectF source;
    QRectF target;
    QTransform transform;
};
Placement place(QSize frame, QSizeF area, int rotation, bool mirror, bool cover);

} // namespace streamrenderer

// The one view of a call's media stream: a renderer (its own, made from the call's media, or a
// borrowed one such as the camera preview) hands decoded pictures over on GStreamer's threads; the
// view keeps only the latest and turns it into a texture when the scene graph asks, so the UI
// thread never copies or converts a picture.
class RtcStreamRenderer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QVariant stream READ stream WRITE setStream NOTIFY streamChanged)
    Q_PROPERTY(QObject *externalRenderer READ externalRenderer WRITE setExternalRenderer NOTIFY externalRendererChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(int pictureRotation READ pictureRotation WRITE setPictureRotation NOTIFY pictureRotationChanged)
    Q_PROPERTY(ObjectFit objectFit READ objectFit WRITE setObjectFit NOTIFY objectFitChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY streamChanged)
    Q_PROPERTY(bool showsPicture READ showsPicture NOTIFY showsPictureChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    enum ObjectFit { Contain, Cover };
    Q_ENUM(ObjectFit)

    explicit RtcStreamRenderer(QQuickItem *parent = nullptr);
    ~RtcStreamRenderer() override;

    RtcProvider *provider() const { return m_provider; }
    void setProvider(RtcProvider *provider);
    QVariant stream() const;
    void setStream(const QVariant &stream);
    void setStreamPtr(MediaStreamPtr stream);
    QObject *externalRenderer() const { return m_borrowed; }
    void setExternalRenderer(QObject *renderer);
    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror);
    int pictureRotation() const { return m_rotation; }
    void setPictureRotation(int degrees);
    ObjectFit objectFit() const { return m_fit; }
    void setObjectFit(ObjectFit fit);
    bool hasVideo() const { return m_stream && !m_stream->videoTracks().isEmpty(); }
    bool showsPicture() const { return m_showsPicture; }
    QString errorText() const { return m_errorText; }

    // Pictures this view has put on screen (read by the benchmark; written on the render thread
    // while the UI thread waits).
    qint64 framesDrawn() const { return m_framesDrawn.load(); }
    // Pictures its renderer handed over that the view never took, a newer one having come first.
    qint64 framesDropped() const;
    // The renderer in use: the borrowed one, else the view's own (none without a stream).
    VideoRenderer *renderer() const;

Q_SIGNALS:
    void providerChanged();
    void streamChanged();
    void externalRendererChanged();
    void mirrorChanged();
    void pictureRotationChanged();
    void objectFitChanged();
    void showsPictureChanged();
    void errorTextChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:

    void rebind();
    void bindSlot(VideoRenderer *renderer);
    void releaseOwned();
    static QCoro::Task<> initializeOwned(QPointer<RtcStreamRenderer> self, std::shared_ptr<VideoRenderer> renderer, int generation);
    void onFrameReported(const char *what, int width, int height, int rotation);
    void setShowsPicture(bool shows);

    QPointer<RtcProvider> m_provider;
    MediaStreamPtr m_stream;
    QPointer<VideoRenderer> m_borrowed;
    std::shared_ptr<VideoRenderer> m_owned;
    bool m_ownedReady = false;
    int m_initGeneration = 0;
    std::shared_ptr<VideoFrameSlot> m_slot;
    QList<QMetaObject::Connection> m_rendererConnections;
    bool m_mirror = false;
    int m_rotation = 0;
    ObjectFit m_fit = Cover;
    bool m_showsPicture = false;
    QString m_errorText;
    // Render-thread side: the picture on screen and its size.
    QSize m_frameSize;
    bool m_clearPicture = false;
    std::atomic<qint64> m_framesDrawn{0};
};

} // namespace vintorra

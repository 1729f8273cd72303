/*
 * Shows a video stream as a Qt Quick item. `rebind` settles which renderer supplies the pictures:
 * a borrowed one if set, otherwise one created from the provider's media, which gets its stream
 * only after an asynchronous initialisation. `bindSlot` then listens to that renderer's frame
 * slot. A wakeup from the slot queues an `update`, and `updatePaintNode` takes the waiting frame,
 * turns it into a texture and places it. Mirror, rotation and fit need just a repaint, while a new
 * stream, provider or borrowed renderer goes through `rebind`.
 */
#include "presentation/widgets/calls/rtc_stream_renderer.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "domain/events/call_events.h"
#include "domain/services/rtc_media_service.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <QDebug>
#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>

#include <algorithm>

namespace vintorra {

namespace streamrenderer {

// Exact values only: 45, 360 or -90 all become 0.
int sanitizedRotation(int degrees) { return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0; }

// Chooses the scale for the turned picture, then works out the visible part in the frame's own
// axes. A 640x480 frame turned by 90 to cover 300x300 stands as 480x640, so the scale is
// max(0.625, 0.469) = 0.625. The source is the middle 480x480, starting at x = 80, and the target
// is 300x300 around the origin.
Placement place(QSize frame, QSizeF area, int rotation, bool mirror, bool cover) {
    Placement out;
    // Also keeps the divisions below from meeting a zero size.
    if (frame.isEmpty() || area.isEmpty()) return out;
    rotation = sanitizedRotation(rotation);
    const bool sideways = rotation == 90 || rotation == 270;
    // The picture as it stands on screen once turned.
    const double shownW = sideways ? frame.height() : frame.width();
    const double shownH = sideways ? frame.width() : frame.height();
    const double scale =
        cover ? std::max(area.width() / shownW, area.height() / shownH) : std::min(area.width() / shownW, area.height() / shownH);
    const double visibleW = std::min(area.width(), shownW * scale);
    const double visibleH = std::min(area.height(), shownH * scale);
    // Back in the frame's own axes.
    const double frameW = (sideways ? visibleH : visibleW) / scale;
    const double frameH = (sideways ? visibleW : visibleH) / scale;
    out.source = QRectF((frame.width() - frameW) / 2, (frame.height() - frameH) / 2, frameW, frameH);
    out.target = QRectF(-frameW * scale / 2, -frameH * scale / 2, frameW * scale, frameH * scale);
    // `QTransform` applies the last call first: the picture, centred on the origin, is turned,
    // then mirrored as seen on screen, then moved to the middle of the area.
    out.transform.translate(area.width() / 2, area.height() / 2);
    if (mirror) out.transform.scale(-1, 1);
    out.transform.rotate(rotation);
    return out;
}

} // namespace streamrenderer

namespace {

// The picture's texture belongs to the node that shows it; a new picture replaces it.
class StreamPictureNode : public QSGTransformNode {
public:
    explicit StreamPictureNode(QSGImageNode *image) : image(image) {
        // The unique pointer below owns the texture; if the image node owned it too, it would be
        // deleted twice.
        image->setOwnsTexture(false);
        image->setFiltering(QSGTexture::Linear);
        appendChildNode(image);
    }
    void show(std::unique_ptr<QSGTexture> next) {
        // The image node gets the new texture before the assignment below frees the old one, so it
        // never points at a deleted texture.
        image->setTexture(next.get());
        texture = std::move(next);
    }
    QSGImageNode *image;
    std::unique_ptr<QSGTexture> texture;
};

// The frame's pixels as an image without a copy; the image holds the frame until it goes.
QImage imageOfFrame(const VideoFrame &frame) {
    // `QImage` hands its cleanup function one plain pointer, so a heap copy of the shared owner
    // travels through it and is deleted with the last image using the pixels.
    auto *keep = new std::shared_ptr<const void>(frame.owner);
    return QImage(
        frame.pixels, frame.width, frame.height, frame.bytesPerLine, QImage::Format_RGB32,
        [](void *held) { delete static_cast<std::shared_ptr<const void> *>(held); }, keep);
}

} // namespace

// Without this flag the scene graph would not call `updatePaintNode`.
RtcStreamRenderer::RtcStreamRenderer(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

RtcStreamRenderer::~RtcStreamRenderer() {
    // First, so no streaming thread wakes this view while it goes.
    if (m_slot) m_slot->clearWakeup(this);
    // Emptied before `releaseOwned`, which would otherwise find its renderer's slot still bound
    // and run `bindSlot`, with its repaint and signals, on an item being destroyed.
    m_slot.reset();
    for (const QMetaObject::Connection &c : std::as_const(m_rendererConnections)) disconnect(c);
    releaseOwned();
}

void RtcStreamRenderer::setProvider(RtcProvider *provider) {
    if (m_provider == provider) return;
    m_provider = provider;
    Q_EMIT providerChanged();
    rebind();
}

QVariant RtcStreamRenderer::stream() const { return m_stream ? QVariant::fromValue(m_stream) : QVariant(); }

void RtcStreamRenderer::setStream(const QVariant &stream) { setStreamPtr(stream.value<MediaStreamPtr>()); }

void RtcStreamRenderer::setStreamPtr(MediaStreamPtr stream) {
    if (m_stream == stream) return;
    m_stream = std::move(stream);
    Q_EMIT streamChanged();
    rebind();
}

void RtcStreamRenderer::setExternalRenderer(QObject *renderer) {
    // An object of another type becomes null, which means the view goes back to a renderer of its
    // own.
    auto *video = qobject_cast<VideoRenderer *>(renderer);
    if (m_borrowed == video) return;
    m_borrowed = video;
    Q_EMIT externalRendererChanged();
    rebind();
}

void RtcStreamRenderer::setMirror(bool mirror) {
    if (m_mirror == mirror) return;
    m_mirror = mirror;
    Q_EMIT mirrorChanged();
    update();
}

void RtcStreamRenderer::setPictureRotation(int degrees) {
    // Compared after cleaning, so going from 0 to 45 is no change and sends no signal.
    const int rotation = streamrenderer::sanitizedRotation(degrees);
    if (m_rotation == rotation) return;
    m_rotation = rotation;
    Q_EMIT pictureRotationChanged();
    if (rotation != 0)
        qDebug().noquote() << QStringLiteral("[VIDEO_DIAG] APPLYING_ROTATED_BOX | rotation=%1 | quarterTurns=%2").arg(rotation).arg(rotation / 90);
    update();
}

void RtcStreamRenderer::setObjectFit(ObjectFit fit) {
    if (m_fit == fit) return;
    m_fit = fit;
    Q_EMIT objectFitChanged();
    update();
}

qint64 RtcStreamRenderer::framesDropped() const { return m_slot ? m_slot->dropped() : 0; }

void RtcStreamRenderer::componentComplete() {
    QQuickItem::componentComplete();
    // `rebind` does nothing until now, so properties set during creation, in whatever order, lead
    // to one binding.
    rebind();
}

void RtcStreamRenderer::itemChange(ItemChange change, const ItemChangeData &value) {
    // A hidden view takes no pictures; shown again, it takes the one waiting.
    if (change == ItemVisibleHasChanged && value.boolValue) update();
    QQuickItem::itemChange(change, value);
}

VideoRenderer *RtcStreamRenderer::renderer() const { return m_borrowed ? m_borrowed.data() : m_owned.get(); }

// Safe to repeat: an existing own renderer is kept and only its source changes. Without a stream
// or provider it is detached but not disposed, ready for the next stream.
void RtcStreamRenderer::rebind() {
    if (!isComponentComplete()) return;
    if (m_borrowed) {
        // Its owner feeds it; the stream is not attached here.
        releaseOwned();
    } else if (m_stream && m_provider) {
        if (!m_owned) {
            // Shared ownership, because the initialisation coroutine must keep the renderer alive
            // even if this item lets go of it meanwhile.
            m_owned = std::shared_ptr<VideoRenderer>(m_provider->media().createVideoRenderer().release());
            m_ownedReady = false;
            if (m_owned) spawn(initializeOwned(this, m_owned, ++m_initGeneration), "stream renderer initialise");
        } else if (m_ownedReady) {
            m_owned->setSource(m_stream);
        }
    } else if (m_owned && m_ownedReady) {
        m_owned->setSource(nullptr);
    }
    bindSlot(m_stream || m_borrowed ? renderer() : nullptr);
}

QCoro::Task<> RtcStreamRenderer::initializeOwned(QPointer<RtcStreamRenderer> self, std::shared_ptr<VideoRenderer> renderer,
                                                 int generation) {
    QString failure;
    try {
        co_await renderer->initialize();
    } catch (...) {
        failure = currentErrorText(std::current_exception());
    }
    // After the wait the item may be gone, or may have released or replaced this renderer. The
    // generation, raised by each start and each release, marks such a late result as stale.
    if (!self || self->m_owned != renderer || self->m_initGeneration != generation) co_return;
    if (!failure.isEmpty()) {
        self->m_errorText = failure;
        Q_EMIT self->errorTextChanged();
        co_return;
    }
    self->m_ownedReady = true;
    renderer->setSource(self->m_stream);
}

// Compares slots rather than renderers, so binding the same slot again only repaints. Moving from
// one slot to another keeps the last picture until a new frame comes; only having no slot clears
// it.
void RtcStreamRenderer::bindSlot(VideoRenderer *renderer) {
    const std::shared_ptr<VideoFrameSlot> slot = renderer ? renderer->frames() : nullptr;
    if (slot != m_slot) {
        for (const QMetaObject::Connection &c : std::as_const(m_rendererConnections)) disconnect(c);
        m_rendererConnections.clear();
        if (m_slot) m_slot->clearWakeup(this);
        m_slot = slot;
        if (m_slot) {
            // A wakeup can come from a streaming thread, while `update` belongs to the item's own
            // thread, so the call is queued there.
            m_slot->setWakeup(this, [this] { QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection); });
            m_rendererConnections.append(connect(renderer, &VideoRenderer::firstFrameRendered, this, [this](int w, int h, int r) {
                onFrameReported("RENDERER_FIRST_FRAME", w, h, r);
            }));
            m_rendererConnections.append(connect(renderer, &VideoRenderer::resized, this, [this](int w, int h, int r) {
                onFrameReported("RENDERER_RESIZE", w, h, r);
            }));
        }
    }
    if (!m_slot) {
        // Only a flag here, as scene graph nodes may be deleted only during the paint pass, which
        // reads it.
        m_clearPicture = true;
        setShowsPicture(false);
    }
    update();
}

// Order matters: the generation is raised and the member emptied first, so a running
// initialisation sees it is outdated; then the slot is unbound, the source detached, and the
// disposal started. The coroutine's parameter holds the renderer until `dispose` finishes.
void RtcStreamRenderer::releaseOwned() {
    if (!m_owned) return;
    ++m_initGeneration;
    std::shared_ptr<VideoRenderer> owned = std::move(m_owned);
    m_ownedReady = false;
    if (m_slot == owned->frames()) bindSlot(nullptr);
    owned->setSource(nullptr);
    spawn([](std::shared_ptr<VideoRenderer> released) -> QCoro::Task<> { co_await released->dispose(); }(std::move(owned)),
          "stream renderer release");
}

void RtcStreamRenderer::onFrameReported(const char *what, int width, int height, int rotation) {
    qDebug().noquote() << QStringLiteral("[VIDEO_DIAG] %1 | streamId=%2 | w=%3 | h=%4 | rotation=%5 | mirror=%6")
                              .arg(QLatin1StringView(what), m_stream ? m_stream->id() : QStringLiteral("null"))
                              .arg(width)
                              .arg(height)
                              .arg(rotation)
                              .arg(m_mirror ? QStringLiteral("true") : QStringLiteral("false"));
    // A borrowed renderer can report frames with no stream set here; those are logged but raise no
    // event.
    if (m_stream && m_provider) m_provider->eventBus().emit(VideoRotationDetectedEvent(rotation, m_stream->id()));
}

void RtcStreamRenderer::setShowsPicture(bool shows) {
    if (m_showsPicture == shows) return;
    m_showsPicture = shows;
    Q_EMIT showsPictureChanged();
}

// Qt runs this while the item's own thread is blocked, so the members can be read without a lock.
// With no new frame the present texture stays and only its placement is worked out again, which is
// how a resize or a new fit takes effect.
QSGNode *RtcStreamRenderer::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<StreamPictureNode *>(old);
    if (m_clearPicture) {
        delete node;
        node = nullptr;
        m_frameSize = {};
        m_clearPicture = false;
    }
    const std::optional<VideoFrame> frame = m_slot ? m_slot->take() : std::nullopt;
    if (frame) {
        std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(imageOfFrame(*frame)));
        if (texture) {
            if (!node) node = new StreamPictureNode(window()->createImageNode());
            node->show(std::move(texture));
            // An empty size marks the first picture since the last clearing. The signal is queued
            // so that QML handlers run on the item's thread, not in the middle of the paint pass.
            if (m_frameSize.isEmpty())
                QMetaObject::invokeMethod(this, [this] { setShowsPicture(true); }, Qt::QueuedConnection);
            m_frameSize = QSize(frame->width, frame->height);
            ++m_framesDrawn;
        }
    }
    if (!node) return nullptr;
    const streamrenderer::Placement placement =
        streamrenderer::place(m_frameSize, size(), m_rotation, m_mirror, m_fit == Cover);
    node->image->setRect(placement.target);
    node->image->setSourceRect(placement.source);
    node->setMatrix(QMatrix4x4(placement.transform));
    return node;
}

} // namespace vintorra

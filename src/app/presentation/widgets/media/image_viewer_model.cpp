/*
 * Keeps the viewer's pictures as pages of a list model, each with its own load state, local path,
 * progress and zoom. Moving to a page starts fetching it and its neighbours, and fetch() takes a
 * page from loading to ready or broken. A generation number, raised with each new list, lets
 * results for an old list be dropped. Zooming and panning go through setTransform(), which keeps
 * m_scale equal to the current page's scale. Dragging to close begins only while the picture is
 * not zoomed.
 */
#include "presentation/widgets/media/image_viewer_model.h"

#include "core/utils/task.h"
#include "platform/file_reveal_service.h"
#include "presentation/services/attachment_files.h"
#include "presentation/services/network_image_cache.h"
#include "presentation/utils/image_saving.h"
#include "presentation/utils/registered_service.h"
#include "presentation/widgets/media/viewer_image_provider.h"

#include <QUrl>

#include <algorithm>

namespace vintorra {

using imageviewer::Transform;

ImageViewerModel::ImageViewerModel(QObject *parent)
    : ImageViewerModel(registeredService<AttachmentFiles>(), registeredService<NetworkImageCache>(),
                       registeredService<FileRevealServiceInterface>(), parent) {}

ImageViewerModel::ImageViewerModel(AttachmentFiles *files, NetworkImageCache *cache, FileRevealServiceInterface *reveal,
                                   QObject *parent)
    : QAbstractListModel(parent), m_files(files), m_cache(cache), m_reveal(reveal), m_saver(new ImageSaver(this)) {
    // A finished save can turn the button from download to reveal, so the view is told to read it
    // again.
    connect(m_saver, &ImageSaver::finished, this, &ImageViewerModel::fileButtonChanged);
}

ImageViewerModel::~ImageViewerModel() = default;

QVariantList ImageViewerModel::images() const {
    QVariantList out;
    for (const Page &page : m_pages) out << page.image.toMap();
    return out;
}

// Entries that cannot be read as a picture are dropped, so indexes count the pictures kept: if the
// second of three entries is unreadable, the third becomes index 1.
void ImageViewerModel::setImages(const QVariantList &images) {
    QList<ViewableImage> viewables;
    for (const QVariant &value : images)
        if (auto image = ViewableImage::fromMap(value.toMap())) viewables << *image;
    setViewables(std::move(viewables));
}

void ImageViewerModel::setViewables(QList<ViewableImage> images) {
    // Raised before the pages are replaced: a fetch still running for the old list holds an index
    // that would now name a different picture.
    ++m_generation;
    beginResetModel();
    m_pages.clear();
    for (ViewableImage &image : images) {
        Page page;
        // A file's download reports progress from 0; an address's does not.
        if (image.kind == ViewableImage::Kind::file) page.progress = 0;
        page.image = std::move(image);
        m_pages << std::move(page);
    }
    endResetModel();
    m_current = imageviewer::clampIndex(m_startIndex, count());
    m_scale = 1.0;
    Q_EMIT imagesChanged();
    Q_EMIT currentChanged();
    Q_EMIT scaleChanged();
    Q_EMIT fileButtonChanged();
    // Until the component is complete QML may still be assigning properties in any order, so
    // fetching waits; otherwise a start index set after the images would cause the wrong pages to
    // be fetched first.
    if (m_complete) setCurrentIndex(m_current);
}

void ImageViewerModel::setStartIndex(int index) {
    if (index == m_startIndex) return;
    // Kept as given, because the pictures may come later; setViewables() clamps it again against
    // their real count.
    m_startIndex = index;
    m_current = imageviewer::clampIndex(index, count());
    Q_EMIT imagesChanged();
    Q_EMIT currentChanged();
}

void ImageViewerModel::setViewport(QSizeF viewport) {
    // A viewport without width or height is ignored, so the zoom limits keep working from the last
    // usable size.
    if (viewport == m_viewport || viewport.isEmpty()) return;
    m_viewport = viewport;
    Q_EMIT viewportChanged();
    // The zoomed pages stay covering the new size.
    for (int i = 0; i < count(); ++i)
        if (!m_pages[i].transform.isIdentity()) setTransform(i, imageviewer::clampPan(m_pages[i].transform, m_viewport));
}

// The initial properties are set by now, so this is where the first page and its neighbours start
// to load.
void ImageViewerModel::componentComplete() {
    m_complete = true;
    setCurrentIndex(m_current);
}

QString ImageViewerModel::title() const { return count() ? m_pages[m_current].image.displayName() : QString(); }

QString ImageViewerModel::sizeText() const { return count() ? m_pages[m_current].image.sizeText() : QString(); }

// Offers reveal only for a picture with a file id that the service reports as downloaded; a web
// address or a missing service gives download.
QString ImageViewerModel::fileButton() const {
    if (!count() || !m_reveal) return QStringLiteral("download");
    const auto fileId = m_pages[m_current].image.fileId();
    return fileId && m_reveal->isDownloaded(*fileId) ? QStringLiteral("reveal") : QStringLiteral("download");
}

// Saving copies from the page's local path, which is filled in only when the page becomes ready.
bool ImageViewerModel::canDownload() const { return count() && m_pages[m_current].state == PageState::ready; }

int ImageViewerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ImageViewerModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Page &page = m_pages[index.row()];
    switch (role) {
    case DisplayNameRole: return page.image.displayName();
    case IsGifRole: return page.image.isGif();
    case StateRole:
        switch (page.state) {
        case PageState::ready: return QStringLiteral("ready");
        case PageState::broken: return QStringLiteral("broken");
        // Idle is reported as loading too, so a page whose fetch has not begun looks the same as
        // one under way.
        default: return QStringLiteral("loading");
        }
    case SourceRole:
        // A GIF leaves the source empty even when ready; its file is given by LocalPathRole
        // instead.
        return page.state == PageState::ready && !page.image.isGif() ? ViewerImageProvider::sourceFor(page.path) : QString();
    case LocalPathRole: return page.path;
    case ProgressRole: return page.progress;
    case ZoomScaleRole: return page.transform.scale;
    case PanXRole: return page.transform.x;
    case PanYRole: return page.transform.y;
    default: return {};
    }
}

QHash<int, QByteArray> ImageViewerModel::roleNames() const {
    return {{DisplayNameRole, "displayName"}, {IsGifRole, "isGif"},       {StateRole, "pageState"},
            {SourceRole, "source"},           {LocalPathRole, "localPath"}, {ProgressRole, "progress"},
            {ZoomScaleRole, "zoomScale"},     {PanXRole, "panX"},         {PanYRole, "panY"}};
}

// A call with the current index is still useful: it emits no currentChanged but starts the pages,
// which is how setViewables() and componentComplete() use it. Each page remembers its zoom, so
// coming back to one left at scale 2 sets m_scale from 1 to 2 and announces it.
void ImageViewerModel::setCurrentIndex(int index) {
    if (!count()) return;
    index = imageviewer::clampIndex(index, count());
    const bool moved = index != m_current;
    m_current = index;
    const double scale = m_pages[index].transform.scale;
    if (moved) {
        Q_EMIT currentChanged();
        Q_EMIT fileButtonChanged();
    }
    if (scale != m_scale) {
        m_scale = scale;
        Q_EMIT scaleChanged();
    }
    startPage(index);
    for (int neighbour : imageviewer::neighbours(index, count())) startPage(neighbour);
}

void ImageViewerModel::goToNext() {
    if (canGoNext()) setCurrentIndex(m_current + 1);
}

void ImageViewerModel::goToPrevious() {
    if (canGoPrevious()) setCurrentIndex(m_current - 1);
}

void ImageViewerModel::ensurePage(int index) {
    if (index >= 0 && index < count()) startPage(index);
}

// Only an idle page is fetched, and nothing returns a page to idle, so a broken one is not tried
// again until setViewables() makes new pages. The state changes before the spawn so that a
// repeated call finds it loading. The index must already be in range.
void ImageViewerModel::startPage(int index) {
    Page &page = m_pages[index];
    if (page.state != PageState::idle) return;
    page.state = PageState::loading;
    spawn(fetch(index, m_generation), "ImageViewerModel.fetch");
}

QCoro::Task<> ImageViewerModel::fetch(int index, quint64 generation) {
    QPointer<ImageViewerModel> self(this);
    // Copied before the first wait, since m_pages may be replaced while the fetch is suspended.
    const ViewableImage image = m_pages[index].image;
    QString path;
    try {
        if (image.kind == ViewableImage::Kind::file) {
            if (m_files) {
                auto progress = [self, index, generation](double value) {
                    // Progress can be reported after the viewer has gone or has been given another
                    // list, when the index no longer means this page.
                    if (!self || generation != self->m_generation) return;
                    self->m_pages[index].progress = std::clamp(value, 0.0, 1.0);
                    self->pageChanged(index, {ProgressRole});
                };
                auto fetching = m_files->localFilePath(*image.fileId(), image.attachment.fileSize, progress);
                path = co_await fetching;
            }
        } else if (m_cache && NetworkImageCache::isSupportedUrl(QUrl(image.url))) {
            // Only web addresses are ever fetched; anything else is a broken page.
            auto fetching = m_cache->localFile(QUrl(image.url));
            path = co_await fetching;
        }
    } catch (...) {
        // A thrown error ends like an empty path, as a broken page; if it escaped, the page would
        // stay at loading.
        path.clear();
    }
    // self is tested first because m_generation is itself a member of the viewer that may be gone.
    if (!self || generation != m_generation) co_return;
    Page &page = m_pages[index];
    page.path = path;
    page.state = path.isEmpty() ? PageState::broken : PageState::ready;
    pageChanged(index, {StateRole, SourceRole, LocalPathRole});
    if (index == m_current) Q_EMIT fileButtonChanged();
}

void ImageViewerModel::pageChanged(int index, const QList<int> &roles) {
    const QModelIndex at = this->index(index, 0);
    Q_EMIT dataChanged(at, at, roles);
}

// Every change of zoom or pan after loading is written here. The index is compared with m_current
// because setViewport() also adjusts pages that are not shown, and their scale must not reach
// m_scale.
void ImageViewerModel::setTransform(int index, const Transform &transform) {
    Page &page = m_pages[index];
    if (page.transform == transform) return;
    page.transform = transform;
    pageChanged(index, {ZoomScaleRole, PanXRole, PanYRole});
    if (index == m_current && transform.scale != m_scale) {
        m_scale = transform.scale;
        Q_EMIT scaleChanged();
    }
}

void ImageViewerModel::setScale(double target) {
    if (!count()) return;
    setTransform(m_current, imageviewer::zoomTo(m_pages[m_current].transform, target, m_viewport));
}

// The target is worked out from m_scale, the current page's scale; with no pages setScale()
// discards it.
void ImageViewerModel::zoomIn() { setScale(imageviewer::zoomInTarget(m_scale)); }

void ImageViewerModel::zoomOut() { setScale(imageviewer::zoomOutTarget(m_scale)); }

void ImageViewerModel::doubleTap() { setScale(imageviewer::doubleTapTarget(m_scale)); }

// Zooms about the given point. It is ignored during a drag to close, since zooming then would make
// dragUpdate() stop following the gesture.
void ImageViewerModel::wheel(double angleDelta, double x, double y) {
    if (!count() || m_dragging) return;
    const Transform &now = m_pages[m_current].transform;
    setTransform(m_current, imageviewer::zoomAbout(now, imageviewer::wheelTarget(now.scale, angleDelta), QPointF(x, y), m_viewport));
}

void ImageViewerModel::pinch(double factor, double x, double y) {
    if (!count() || m_dragging) return;
    const Transform &now = m_pages[m_current].transform;
    setTransform(m_current, imageviewer::zoomAbout(now, imageviewer::pinchTarget(now.scale, factor), QPointF(x, y), m_viewport));
}

// Panning applies only to a zoomed picture; at rest the movement belongs to the drag that closes
// the viewer.
void ImageViewerModel::pan(double dx, double dy) {
    if (!count() || !zoomed()) return;
    setTransform(m_current, imageviewer::panBy(m_pages[m_current].transform, QPointF(dx, dy), m_viewport));
}

void ImageViewerModel::toggleChrome() {
    m_chromeVisible = !m_chromeVisible;
    Q_EMIT chromeChanged();
}

void ImageViewerModel::backgroundTap() { Q_EMIT closeRequested(); }

void ImageViewerModel::dragStart() {
    if (zoomed() || m_dragging) return;
    m_dragging = true;
    Q_EMIT dragChanged();
}

void ImageViewerModel::dragUpdate(double dy) {
    if (!m_dragging || zoomed()) return;
    // dy is the step since the last update, not the total: steps of 30 and 20 give an offset of
    // 50.
    m_dragOffset += dy;
    Q_EMIT dragChanged();
}

void ImageViewerModel::dragEnd(double velocity) {
    if (!m_dragging) return;
    if (imageviewer::shouldClose(m_dragOffset, velocity)) {
        // The picture stays where it was let go while the viewer fades out.
        Q_EMIT closeRequested();
        // m_dragging stays set as well, so wheel and pinch remain ignored until the drag is reset.
        return;
    }
    resetDrag();
}

// Puts the picture back without asking shouldClose(), however far it was dragged.
void ImageViewerModel::dragCancel() {
    if (m_dragging) resetDrag();
}

void ImageViewerModel::resetDrag() {
    m_dragging = false;
    m_dragOffset = 0;
    Q_EMIT dragChanged();
}

// Returns whether the key was taken. An arrow counts as taken even when there is no page to move
// to.
bool ImageViewerModel::handleKey(int key) {
    switch (key) {
    case Qt::Key_Right: goToNext(); return true;
    case Qt::Key_Left: goToPrevious(); return true;
    case Qt::Key_Escape: Q_EMIT closeRequested(); return true;
    default: return false;
    }
}

QSizeF ImageViewerModel::decodeSize(double devicePixelRatio) const {
    const QSize size = imageviewer::decodeSize(m_viewport, devicePixelRatio);
    // An invalid QSize has sides of -1, so it is turned into 0 × 0 before it reaches the view.
    return size.isValid() ? QSizeF(size) : QSizeF(0, 0);
}

void ImageViewerModel::download() {
    if (!canDownload()) return;
    const Page &page = m_pages[m_current];
    // A picture without a file id is saved with an empty one.
    m_saver->save(page.image.saveName(), page.path, page.image.mimeType(), page.image.fileId().value_or(QString()));
}

void ImageViewerModel::reveal() {
    if (!count() || !m_reveal) return;
    const auto fileId = m_pages[m_current].image.fileId();
    if (!fileId) return;
    // The copy may have gone since the button was drawn: then nothing happens.
    const auto path = m_reveal->getDownloadedPath(*fileId);
    if (!path) {
        // Lets the view read fileButton() again, as the answer may have changed with the missing
        // copy.
        Q_EMIT fileButtonChanged();
        return;
    }
    // The path is copied into the coroutine, but the service is passed by reference and must
    // outlive the call.
    spawn([](FileRevealServiceInterface &reveal, QString at) -> QCoro::Task<> { co_await reveal.revealInFileManager(at); }(
              *m_reveal, *path),
          "ImageViewerModel.reveal");
}

} // namespace vintorra

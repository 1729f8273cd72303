#pragma once

#include "presentation/widgets/media/image_viewer_rules.h"
#include "presentation/widgets/media/viewable_image.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QVariantList>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AttachmentFiles;
class FileRevealServiceInterface;
class ImageSaver;
class NetworkImageCache;

// The image viewer's state: its pages (one row per picture, with the local file each shows once
// fetched, its download progress and its zoom), the page shown, the bars, the swipe to close, the
// keys and saving. Each page's file is fetched once per opening (the file service's cache for a
// message's file, the network image cache for an address, http or https only) and the pages beside
// the shown one are fetched ahead. Made by the viewer's view with `images` and `startIndex`.
class ImageViewerModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList images READ images WRITE setImages NOTIFY imagesChanged)
    Q_PROPERTY(int startIndex READ startIndex WRITE setStartIndex NOTIFY imagesChanged)
    Q_PROPERTY(QSizeF viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
    Q_PROPERTY(int count READ count NOTIFY imagesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY currentChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY currentChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY currentChanged)
    Q_PROPERTY(bool hasMultipleImages READ hasMultipleImages NOTIFY imagesChanged)
    Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY scaleChanged)
    Q_PROPERTY(QString zoomText READ zoomText NOTIFY scaleChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY scaleChanged)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY scaleChanged)
    Q_PROPERTY(bool chromeVisible READ chromeVisible NOTIFY chromeChanged)
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY dragChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(double backdropOpacity READ backdropOpacity NOTIFY dragChanged)
    // "reveal" once the shown file was saved and the copy still exists, else "download".
    Q_PROPERTY(QString fileButton READ fileButton NOTIFY fileButtonChanged)
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY fileButtonChanged)

public:
    enum Role {
        DisplayNameRole = Qt::UserRole + 1,
        IsGifRole,
        StateRole,      // "loading", "ready" or "broken"
        SourceRole,     // a still picture's Image source (decoded within bounds); empty for a GIF
        LocalPathRole,  // the local file once known
        ProgressRole,   // a file's download progress 0 … 1; -1 for an address (no progress known)
        ZoomScaleRole,
        PanXRole,
        PanYRole,
    };

    explicit ImageViewerModel(QObject *parent = nullptr);
    // Tests: the services given instead of the registry's (any may be null).
    ImageViewerModel(AttachmentFiles *files, NetworkImageCache *cache, FileRevealServiceInterface *reveal,
                     QObject *parent = nullptr);
    ~ImageViewerModel() override;

    QVariantList images() const;
    void setImages(const QVariantList &images);
    void setViewables(QList<ViewableImage> images);
    int startIndex() const { return m_startIndex; }
    void setStartIndex(int index);
    QSizeF viewport() const { return m_viewport; }
    void setViewport(QSizeF viewport);

    int count() const { return int(m_pages.size()); }
    int currentIndex() const { return m_current; }
    QString title() const;
    QString sizeText() const;
    QString counterText() const { return imageviewer::counterText(m_current, count()); }
    bool canGoNext() const { return m_current < count() - 1; }
    bool canGoPrevious() const { return m_current > 0; }
    bool hasMultipleImages() const { return count() > 1; }
    double scale() const { return m_scale; }
    bool zoomed() const { return imageviewer::isZoomed(m_scale); }
    QString zoomText() const { return imageviewer::zoomText(m_scale); }
    bool canZoomIn() const { return imageviewer::canZoomIn(m_scale); }
    bool canZoomOut() const { return imageviewer::canZoomOut(m_scale); }
    bool chromeVisible() const { return m_chromeVisible; }
    double dragOffset() const { return m_dragOffset; }
    bool dragging() const { return m_dragging; }
    double backdropOpacity() const { return imageviewer::backdropOpacity(m_dragOffset); }
    QString fileButton() const;
    bool canDownload() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

    // The page shown changed (the pager settled on it, or a key or arrow asked): its neighbours are
    // fetched ahead.
    Q_INVOKABLE void setCurrentIndex(int index);
    Q_INVOKABLE void goToNext();
    Q_INVOKABLE void goToPrevious();
    // Starts the page's fetch if it has none yet.
    Q_INVOKABLE void ensurePage(int index);

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void doubleTap();
    Q_INVOKABLE void setScale(double target);
    // A wheel turn over the shown page at a viewport point.
    Q_INVOKABLE void wheel(double angleDelta, double x, double y);
    // One step of a pinch over the shown page: the fingers spread by `factor` since the last step,
    // about their centre (x, y) in the viewport.
    Q_INVOKABLE void pinch(double factor, double x, double y);
    // A drag while zoomed moves the picture.
    Q_INVOKABLE void pan(double dx, double dy);

    Q_INVOKABLE void toggleChrome();
    Q_INVOKABLE void backgroundTap();

    // Swipe to close (vertical, either way), only while not zoomed.
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate(double dy);
    Q_INVOKABLE void dragEnd(double velocity);
    Q_INVOKABLE void dragCancel();

    // Right and Left page (handled even at either end, so holding one stops there), Escape closes;
    // other keys are not the viewer's.
    Q_INVOKABLE bool handleKey(int key);

    // The size a still page is decoded at on this viewport (a free side 0).
    Q_INVOKABLE QSizeF decodeSize(double devicePixelRatio) const;

    // Saves the shown picture into Downloads under a free name (the notice says where), or shows a
    // saved file in the file manager.
    Q_INVOKABLE void download();
    Q_INVOKABLE void reveal();

signals:
    void imagesChanged();
    void viewportChanged();
    void currentChanged();
    void scaleChanged();
    void chromeChanged();
    void dragChanged();
    void fileButtonChanged();
    // The viewer is to close (Escape, a tap beside the picture, a swipe past the thresholds).
    void closeRequested();

private:
    enum class PageState { idle, loading, ready, broken };
    struct Page {
        ViewableImage image;
        PageState state = PageState::idle;
        QString path;
        double progress = -1;
        imageviewer::Transform transform;
    };

    void startPage(int index);
    void setTransform(int index, const imageviewer::Transform &transform);
    void pageChanged(int index, const QList<int> &roles);
    void resetDrag();
    QCoro::Task<> fetch(int index, quint64 generation);

    AttachmentFiles *m_files = nullptr;
    NetworkImageCache *m_cache = nullptr;
    FileRevealServiceInterface *m_reveal = nullptr;
    QPointer<ImageSaver> m_saver;
    QList<Page> m_pages;
    int m_startIndex = 0;
    int m_current = 0;
    double m_scale = 1.0;
    bool m_chromeVisible = true;
    double m_dragOffset = 0;
    bool m_dragging = false;
    QSizeF m_viewport{1, 1};
    bool m_complete = true;
    quint64 m_generation = 0;  // a new list of images drops the fetches of the old one
};

} // namespace vintorra

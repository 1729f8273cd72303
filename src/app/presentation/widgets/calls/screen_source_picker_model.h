#pragma once

#include "core/utils/clock.h"
#include "domain/services/media/desktop_capturer.h"
#include "presentation/utils/variant_rows_model.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class SnackBarService;

// What the screen source picker shows while it is open: the screens and the windows the system
// offers, each with its thumbnail, the user's choice, and the loading or error text. Opening lists
// the sources once; while open, the list is refreshed every 5 s (not while the application is in
// the background) and follows sources that come, go or change their picture. A chosen source that
// goes away is unselected with a notice naming it.
class ScreenSourcePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    // Device pixels per logical pixel of the picker's window: thumbnails are asked at that size.
    Q_PROPERTY(double pixelRatio MEMBER m_pixelRatio NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // Rows {sourceId, name, thumbnail (an image address, empty without one), selected}.
    Q_PROPERTY(QAbstractItemModel *screens READ screens CONSTANT)
    Q_PROPERTY(QAbstractItemModel *windows READ windows CONSTANT)
    Q_PROPERTY(int screenCount READ screenCount NOTIFY changed)
    Q_PROPERTY(int windowCount READ windowCount NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)

public:
    static constexpr Millis kRefreshInterval = 5s;

    explicit ScreenSourcePickerModel(QObject *parent = nullptr);
    ScreenSourcePickerModel(DesktopCapturer *capturer, Clock *clock, SnackBarService *notices, QObject *parent = nullptr);
    ~ScreenSourcePickerModel() override;

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    QAbstractItemModel *screens() { return &m_screenRows; }
    QAbstractItemModel *windows() { return &m_windowRows; }
    int screenCount() const { return int(m_screens.size()); }
    int windowCount() const { return int(m_windows.size()); }
    QString selectedId() const { return m_selected ? m_selected->id : QString(); }
    bool canShare() const { return m_selected.has_value(); }
    QSize thumbnailSize() const;

    Q_INVOKABLE void select(const QString &sourceId);
    // The chosen source's id, or empty when none is chosen (then the picker stays open).
    Q_INVOKABLE QString confirm() const { return selectedId(); }

Q_SIGNALS:
    void openChanged();
    void changed();

private:
    QCoro::Task<> load(int generation);
    void refresh();
    void onAdded(const DesktopCaptureSource &source);
    void onRemoved(const DesktopCaptureSource &source);
    void onThumbnailChanged(const DesktopCaptureSource &source);
    void publish();

    QPointer<DesktopCapturer> m_capturer;
    Clock *m_clock = nullptr;
    QPointer<SnackBarService> m_notices;
    bool m_open = false;
    int m_generation = 0;
    double m_pixelRatio = 1.0;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    QList<DesktopCaptureSource> m_screens;
    QList<DesktopCaptureSource> m_windows;
    std::optional<DesktopCaptureSource> m_selected;
    VariantRowsModel m_screenRows;
    VariantRowsModel m_windowRows;
    DeferredTimer m_refreshTimer;
    QList<QMetaObject::Connection> m_subscriptions;
};

} // namespace vintorra

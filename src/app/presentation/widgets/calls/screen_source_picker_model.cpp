/*
 * Keeps the lists of screens and windows behind the picker, and the source chosen from them.
 * Opening starts one asynchronous listing; when it succeeds with sources, the picker subscribes to
 * the capturer's signals and starts the refresh timer. The timer only asks the capturer to update
 * itself, and the differences come back through the added, removed and thumbnail signals. Every
 * change of the lists or the choice goes through `publish`, which renews the rows before telling
 * the view. A generation number, raised at each opening and closing, separates the current listing
 * from outdated ones.
 */
#include "presentation/widgets/calls/screen_source_picker_model.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered.h"

#include <QDebug>
#include <QGuiApplication>

#include <cmath>

namespace vintorra {

namespace {

const QString kNoSourcesText = QStringLiteral(
    "Нет доступных источников. Возможно, не выдано разрешение на запись экрана. Откройте Системные настройки > "
    "Конфиденциальность > Запись экрана.");
const QString kListingFailedText =
    QStringLiteral("Не удалось получить список источников. Проверьте доступ к записи экрана в Системных настройках.");

// Each row is keyed by the source's id. A source without a picture gets an empty address rather
// than a data prefix with nothing behind it.
QList<VariantRow> pickerRowsOf(const QList<DesktopCaptureSource> &sources, const QString &selectedId) {
    QList<VariantRow> rows;
    for (const DesktopCaptureSource &source : sources) {
        // The picture travels as an image address, so a changed thumbnail is a changed role of its
        // row alone and only that tile draws again.
        const QString thumbnail = source.thumbnail.isEmpty()
                                      ? QString()
                                      : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(source.thumbnail.toBase64());
        rows.append({source.id,
                     {{QStringLiteral("sourceId"), source.id},
                      {QStringLiteral("name"), source.name},
                      {QStringLiteral("thumbnail"), thumbnail},
                      {QStringLiteral("selected"), source.id == selectedId}}});
    }
    return rows;
}

const QList<QByteArray> kPickerRoles{"sourceId", "name", "thumbnail", "selected"};

} // namespace

ScreenSourcePickerModel::ScreenSourcePickerModel(QObject *parent)
    : ScreenSourcePickerModel(registeredOrNull<DesktopCapturer>(), registeredOrNull<Clock>(), registeredOrNull<SnackBarService>(),
                              parent) {}

ScreenSourcePickerModel::ScreenSourcePickerModel(DesktopCapturer *capturer, Clock *clock, SnackBarService *notices, QObject *parent)
    : QObject(parent),
      m_capturer(capturer),
      m_clock(clock),
      m_notices(notices),
      m_screenRows(kPickerRoles),
      m_windowRows(kPickerRoles) {}

ScreenSourcePickerModel::~ScreenSourcePickerModel() {
    // A listing still running finds a newer generation and lets go.
    ++m_generation;
    m_refreshTimer.reset();
}

// The base size is 240 x 160 logical pixels: a ratio of 1.5 asks for 360 x 240. A ratio of zero or
// less counts as 1.
QSize ScreenSourcePickerModel::thumbnailSize() const {
    const double ratio = m_pixelRatio > 0 ? m_pixelRatio : 1.0;
    return QSize(int(std::lround(240 * ratio)), int(std::lround(160 * ratio)));
}

// Both directions start from the same empty state, so nothing of an earlier opening, the choice
// included, is carried over. The generation is raised before the new listing takes it, and the
// cleared state is published before `openChanged`, so handlers of that signal don't meet old rows.
void ScreenSourcePickerModel::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    ++m_generation;
    m_refreshTimer.reset();
    for (const QMetaObject::Connection &c : std::as_const(m_subscriptions)) disconnect(c);
    m_subscriptions.clear();
    m_screens.clear();
    m_windows.clear();
    m_selected.reset();
    m_errorText.reset();
    m_loading = open;
    publish();
    Q_EMIT openChanged();
    if (open) spawn(load(m_generation), "list screen sources");
}

// The failure is kept and handled after the `try`, so success and failure pass the same check for
// an outdated listing before any member is touched.
QCoro::Task<> ScreenSourcePickerModel::load(int generation) {
    QPointer<ScreenSourcePickerModel> self(this);
    std::exception_ptr failure;
    QList<DesktopCaptureSource> sources;
    try {
        if (!m_capturer) throw std::runtime_error("no desktop capturer");
        const QSize size = thumbnailSize();
        sources = co_await m_capturer->getSources(size);
    } catch (...) {
        failure = std::current_exception();
    }
    // The picker may have been destroyed, closed or reopened during the wait, so `self` has to be
    // tested before any member is read. The open flag alone is not enough: opened (1), closed (2)
    // and opened again (3), the picker is open when the first listing returns, but 1 is not 3 and
    // its result is dropped.
    if (!self || !m_open || generation != m_generation) co_return;
    m_loading = false;
    if (failure) {
        qWarning().noquote() << "🖥️ Listing screen sources failed:" << currentErrorText(failure);
        m_errorText = kListingFailedText;
        publish();
        co_return;
    }
    if (sources.isEmpty()) {
        m_errorText = kNoSourcesText;
        publish();
        co_return;
    }
    for (const DesktopCaptureSource &source : std::as_const(sources))
        (source.type == DesktopCaptureSource::Type::screen ? m_screens : m_windows).append(source);
    // Connected only past the check above, so an outdated listing leaves no connections behind.
    // They are kept in a list because `setOpen` must undo them: the capturer can outlive an
    // opening, and a second set would run each handler twice.
    m_subscriptions << connect(m_capturer, &DesktopCapturer::sourceAdded, this, &ScreenSourcePickerModel::onAdded)
                    << connect(m_capturer, &DesktopCapturer::sourceRemoved, this, &ScreenSourcePickerModel::onRemoved)
                    << connect(m_capturer, &DesktopCapturer::thumbnailChanged, this, &ScreenSourcePickerModel::onThumbnailChanged);
    if (m_clock) m_refreshTimer = m_clock->startTimer(kRefreshInterval, true, this, [this] { refresh(); });
    publish();
}

void ScreenSourcePickerModel::refresh() {
    if (!m_open || !m_capturer) return;
    // In the background the system's pictures are not worth taking.
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) return;
    QPointer<DesktopCapturer> capturer = m_capturer;
    // The pointer is passed as a parameter, not captured: a coroutine's frame keeps its own copy
    // of parameters, while captures would live in the temporary lambda, gone after the first
    // suspension.
    spawn([](QPointer<DesktopCapturer> capturer) -> QCoro::Task<> {
        try {
            if (capturer) co_await capturer->updateSources();
        } catch (...) {
            // The next tick tries again.
        }
    }(capturer), "refresh screen sources");
}

// A source whose id is already in its list is ignored, so no two rows get the same key.
void ScreenSourcePickerModel::onAdded(const DesktopCaptureSource &source) {
    if (!m_open) return;
    QList<DesktopCaptureSource> &list = source.type == DesktopCaptureSource::Type::screen ? m_screens : m_windows;
    for (const DesktopCaptureSource &known : std::as_const(list))
        if (known.id == source.id) return;
    list.append(source);
    publish();
}

void ScreenSourcePickerModel::onRemoved(const DesktopCaptureSource &source) {
    if (!m_open) return;
    // Worked out before the lists and the choice are changed, since the notice at the end depends
    // on it.
    const bool wasSelected = m_selected && m_selected->id == source.id;
    const auto sameId = [&source](const DesktopCaptureSource &s) { return s.id == source.id; };
    m_screens.removeIf(sameId);
    m_windows.removeIf(sameId);
    if (wasSelected) m_selected.reset();
    publish();
    if (wasSelected && m_notices)
        m_notices->showMessage(QStringLiteral("Выбранное окно «%1» было закрыто").arg(source.name), 2s);
}

// Only the picture is taken over; name, place in the list and choice stay as they were. An unknown
// id changes nothing.
void ScreenSourcePickerModel::onThumbnailChanged(const DesktopCaptureSource &source) {
    if (!m_open) return;
    for (QList<DesktopCaptureSource> *list : {&m_screens, &m_windows})
        for (DesktopCaptureSource &known : *list)
            if (known.id == source.id) known.thumbnail = source.thumbnail;
    publish();
}

// The choice is a copy of the source, so it doesn't depend on the lists' storage. An id found in
// neither list leaves the earlier choice standing.
void ScreenSourcePickerModel::select(const QString &sourceId) {
    for (const QList<DesktopCaptureSource> *list : {&m_screens, &m_windows})
        for (const DesktopCaptureSource &source : *list)
            if (source.id == sourceId) {
                m_selected = source;
                publish();
                return;
            }
}

// Both lists are rebuilt even when one changed, because choosing a window must also take the mark
// off a screen chosen before. `changed` comes last, so its handlers find rows, counts and choice
// in agreement.
void ScreenSourcePickerModel::publish() {
    const QString selected = selectedId();
    m_screenRows.setRows(pickerRowsOf(m_screens, selected));
    m_windowRows.setRows(pickerRowsOf(m_windows, selected));
    Q_EMIT changed();
}

} // namespace vintorra

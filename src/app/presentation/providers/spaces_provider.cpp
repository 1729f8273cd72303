/*
 * Keeps the list of spaces and the current space in step with loads, bus events and direct calls
 * to create, select or announce a space. Whole lists go through replaceList, which only marks the
 * change, while appendSpace and replaceEntry signal their row at once; notifyListeners then
 * compares the current space and the status with what was last told. After a new list,
 * restoreCurrentSpace settles the current space from storage and announces it on the bus. The
 * load, restore and create coroutines note m_session before they suspend and compare it
 * afterwards, because clear may have run in between.
 */
#include "presentation/providers/spaces_provider.h"

#include "domain/events/connection_events.h"
#include "domain/events/space_events.h"
#include "core/utils/task.h"
#include "domain/repositories/storage_repository.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "presentation/providers/space_event_dispatcher.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

namespace {

QString storageKey() { return QString::fromLatin1(SpacesProvider::kSelectedSpaceKey); }

QStringList idsOf(const QList<Space> &spaces) {
    QStringList out;
    for (const Space &s : spaces) out.append(s.spaceId);
    return out;
}

QStringList namesOf(const QList<Space> &spaces) {
    QStringList out;
    for (const Space &s : spaces) out.append(s.name);
    return out;
}

} // namespace

// The dispatcher receives *this while members are still being initialised. The list, its index and
// the flags are declared before m_dispatcher and exist by then; the timer and the subscriptions do
// not. The timer is only created here, and onConnected starts it.
SpacesProvider::SpacesProvider(ConnectionManager &connection, CreateSpaceUseCase &createSpace, EventBus &bus,
                               LoadSpacesUseCase &loadSpaces, StorageRepository &storage,
                               SpaceFrameDecoder &spaceFrames, InvitationFrameDecoder &invitationFrames, Clock &clock,
                               QObject *parent)
    : QObject(parent),
      m_connection(connection),
      m_createSpace(createSpace),
      m_bus(bus),
      m_loadSpaces(loadSpaces),
      m_storage(storage),
      m_clock(clock),
      m_dispatcher(std::make_unique<SpaceEventDispatcher>(*this, bus, spaceFrames, invitationFrames)),
      m_catchUpTimer(clock.singleShotTimer(kConnectionWait)) {
    connect(m_catchUpTimer.get(), &ClockTimer::timeout, this, &SpacesProvider::onCatchUpOverdue);
    listenForLoadedLists();
    m_connectedSub = bus.on<WebSocketConnectedEvent>(
        this, [this](const WebSocketConnectedEvent &event) { onConnected(event.isReconnected); });
    m_updatedSub = bus.on<SpaceUpdatedEvent>(this, [this](const SpaceUpdatedEvent &event) { onSpaceUpdated(event.space); });
}

// Called by the constructor and again by clear, where the assignment gives up the earlier
// subscription. loadSpaces emits the same event, so a list loaded here also comes back through
// this handler.
void SpacesProvider::listenForLoadedLists() {
    m_loadedSub = m_bus.on<SpacesLoadedEvent>(this, [this](const SpacesLoadedEvent &event) {
        spawn(onSpacesLoaded(event.spaces), "SpacesProvider.onSpacesLoaded");
    });
}

// Defined here because unique_ptr needs the complete SpaceEventDispatcher to delete it, and the
// header only forward-declares that type.
SpacesProvider::~SpacesProvider() = default;

// Uses the row index instead of a scan and returns a copy, which stays usable after the list is
// replaced.
std::optional<Space> SpacesProvider::findSpace(const QString &spaceId) const {
    const auto row = m_rowById.constFind(spaceId);
    if (row == m_rowById.cend()) return std::nullopt;
    return m_spaces.at(*row);
}

void SpacesProvider::notifyListeners() {
    flushListReplacement();
    // Compares the record as well as its presence, so an edit of the current space is told too.
    // The first test rules out one side being empty alone, which makes the dereference of
    // m_toldSelected valid.
    const bool selectionChanged = m_selected.has_value() != m_toldSelected.has_value() ||
                                  (m_selected && !m_selected->isSameSnapshot(*m_toldSelected));
    if (selectionChanged) {
        // Updated before the signal, so a slot that leads back into notifyListeners does not cause
        // the same change to be told twice.
        m_toldSelected = m_selected;
        Q_EMIT selectedSpaceChanged();
    }
    if (isLoading() != m_toldLoading || errorText() != m_toldError) {
        m_toldLoading = isLoading();
        m_toldError = errorText();
        Q_EMIT statusChanged();
    }
}

void SpacesProvider::replaceList(QList<Space> spaces) {
    m_spaces = std::move(spaces);
    m_rowById.clear();
    m_rowById.reserve(m_spaces.size());
    // The first row wins for a repeated id: for ids a, b, a the index holds a at 0 and b at 1.
    for (qsizetype row = 0; row < m_spaces.size(); ++row)
        if (!m_rowById.contains(m_spaces.at(row).spaceId)) m_rowById.insert(m_spaces.at(row).spaceId, row);
    // Several replacements before the next flush give a single spacesReset.
    m_listReplaced = true;
}

void SpacesProvider::flushListReplacement() {
    if (!m_listReplaced) return;
    // Cleared before the signals, so a slot that triggers another flush does not repeat them.
    m_listReplaced = false;
    Q_EMIT spacesReset();
    Q_EMIT spacesChanged();
}

// The id must not be listed yet, since the insert below would point an existing id at the new row.
void SpacesProvider::appendSpace(const Space &space) {
    // Listeners learn of a pending replacement first, so row numbers mean the same to both sides.
    flushListReplacement();
    // The old size is the new row: with three spaces listed, the new one gets row 3 and
    // spacesAppended(3, 3) is told.
    const int row = static_cast<int>(m_spaces.size());
    m_rowById.insert(space.spaceId, row);
    m_spaces.append(space);
    Q_EMIT spacesAppended(row, row);
    Q_EMIT spacesChanged();
}

void SpacesProvider::addOrReplaceSpace(const Space &space) {
    if (!m_rowById.contains(space.spaceId)) appendSpace(space);
    else replaceEntry(space);
    notifyListeners();
}

void SpacesProvider::setAllowInviteLinks(const QString &spaceId, bool allow) {
    const auto row = m_rowById.constFind(spaceId);
    if (row == m_rowById.cend()) return;
    // Going through replaceEntry also updates the copy in m_selected, and nothing is signalled
    // when the new record has the same snapshot as the old.
    replaceEntry(m_spaces.at(*row).copyWith({.allowInviteLinks = allow}));
    notifyListeners();
}

void SpacesProvider::reload() { startLoad("SpacesProvider.reload"); }

void SpacesProvider::startLoad(const char *why) { spawn(loadSpaces(), why); }

QCoro::Task<> SpacesProvider::loadSpaces() {
    // isLoading also covers a running create and the wait for the catch-up, so a load asked for
    // during either is dropped, not queued.
    if (isLoading() || m_disposed) co_return;
    QPointer<SpacesProvider> self(this);
    const quint64 session = m_session;
    m_loadRunning = true;
    m_error.reset();
    notifyListeners();

    bool connected = false;
    try {
        connected = co_await m_connection.waitUntilConnected(kConnectionWait);
    } catch (...) {
        // A wait that throws counts as no connection, so it ends with the same error text and the
        // load still finishes normally.
        connected = false;
    }
    // After a clear, m_loadRunning may already belong to a newer load, so this one leaves without
    // touching the flags.
    if (!self || session != m_session) co_return;

    if (!connected) {
        m_error = QStringLiteral("Нет соединения с сервером");
    } else {
        const auto result = co_await m_loadSpaces.execute();
        if (!self || session != m_session) co_return;
        if (result.isFailure()) {
            m_error = result.errorMessage();
            qDebug().noquote() << "SpacesProvider: Failed to load spaces - " + *m_error;
        } else {
            replaceList(result.value());
            // Emitted before the restore, so the list is announced ahead of the current space.
            m_bus.emit(SpacesLoadedEvent(m_spaces));
            qDebug().noquote() << QStringLiteral("SpacesProvider: Loaded %1 spaces").arg(m_spaces.size());
            if (m_spaces.isEmpty()) {
                qDebug().noquote() << "SpacesProvider: No spaces found";
            } else {
                qDebug().noquote() << "SpacesProvider: Space IDs: " + idsOf(m_spaces).join(QStringLiteral(", "));
                qDebug().noquote() << "SpacesProvider: Space names: " + namesOf(m_spaces).join(QStringLiteral(", "));
            }
            co_await restoreCurrentSpace();
            if (!self || session != m_session) co_return;
        }
    }
    // Success, a failed load and a missing connection all meet here, so loading ends whatever the
    // outcome.
    m_loadRunning = false;
    m_awaitingCatchUp = false;
    m_catchUpTimer->stop();
    notifyListeners();
}

// Chooses the current space for the list already in m_spaces: the stored id if it is listed,
// otherwise the first space, whose id is then stored. With a and b listed, a stored b selects b,
// while a stored x selects a and writes a.
QCoro::Task<> SpacesProvider::restoreCurrentSpace() {
    QPointer<SpacesProvider> self(this);
    const quint64 session = m_session;
    const quint64 selection = m_selectionGeneration;

    std::optional<QString> stored;
    try {
        stored = co_await m_storage.read(storageKey());
    } catch (const std::exception &e) {
        // An unreadable id counts as absent.
        qWarning().noquote() << "SpacesProvider: could not read the stored space id:" << e.what();
        stored.reset();
    }
    if (!self || session != m_session) co_return;
    // A space chosen while the stored id was being read wins over what the read found.
    if (selection != m_selectionGeneration && m_selected) stored = m_selected->spaceId;

    std::optional<Space> match = stored && !stored->isEmpty() ? findSpace(*stored) : std::nullopt;
    if (match) {
        // The match comes from the new list, so the current space gets its fresh record even when
        // the id stays the same.
        m_selected = match;
    } else if (!m_spaces.isEmpty()) {
        m_selected = m_spaces.first();
        try {
            co_await m_storage.write(storageKey(), m_selected->spaceId);
        } catch (const std::exception &e) {
            qWarning().noquote() << "SpacesProvider: could not store the space id:" << e.what();
        }
        if (!self || session != m_session) co_return;
    }
    // Announced after the restore even when the id is the same as before.
    m_bus.emit(CurrentSpaceChangedEvent(m_selected ? std::optional<QString>(m_selected->spaceId) : std::nullopt));
}

bool SpacesProvider::selectSpace(const QString &spaceId) {
    const std::optional<Space> space = findSpace(spaceId);
    if (!space) {
        qWarning().noquote() << "SpacesProvider: selectSpace ignored an id that is not listed:" << spaceId;
        return false;
    }
    m_selected = space;
    ++m_selectionGeneration;
    // The write runs in the background: the choice takes effect and the method answers true
    // without waiting for storage, and a failed write is only logged.
    writeStoredId(spaceId);
    m_bus.emit(CurrentSpaceChangedEvent(spaceId));
    notifyListeners();
    return true;
}

void SpacesProvider::writeStoredId(const QString &spaceId) {
    // The storage and the id are parameters, not captures. Parameters live in the coroutine frame,
    // while captures would die with the lambda object when this method returns, possibly with the
    // write still suspended. The provider itself is not used, so it may go away first.
    auto write = [](StorageRepository &storage, QString id) -> QCoro::Task<> {
        try {
            co_await storage.write(storageKey(), id);
        } catch (const std::exception &e) {
            qWarning().noquote() << "SpacesProvider: could not store the space id:" << e.what();
        }
    };
    spawn(write(m_storage, spaceId), "SpacesProvider.writeStoredId");
}

QCoro::Task<std::optional<Space>> SpacesProvider::createSpace(QString name, QString description) {
    QPointer<SpacesProvider> self(this);
    const quint64 session = m_session;
    m_creating = true;
    m_error.reset();
    notifyListeners();

    const auto result = co_await m_createSpace.execute(name, description);
    if (!self || session != m_session) co_return std::nullopt;

    std::optional<Space> created;
    if (result.isFailure()) {
        m_error = result.errorMessage();
    } else {
        created = result.value();
        // The service's "space.created" frame may have listed the space already.
        if (m_rowById.contains(created->spaceId)) replaceEntry(*created);
        else appendSpace(*created);
        m_selected = created;
        // Taken after this choice's own bump, so a different number after the write means that
        // another select, create or clear came in between.
        const quint64 selection = ++m_selectionGeneration;
        try {
            co_await m_storage.write(storageKey(), created->spaceId);
        } catch (const std::exception &e) {
            qWarning().noquote() << "SpacesProvider: could not store the space id:" << e.what();
        }
        if (!self || session != m_session) co_return std::nullopt;
        // The user may have switched spaces (or the space gone) while the id was stored: the space
        // is created all the same, but only the space still current is announced.
        if (selection == m_selectionGeneration && m_selected && m_selected->spaceId == created->spaceId)
            m_bus.emit(CurrentSpaceChangedEvent(created->spaceId));
    }
    m_creating = false;
    notifyListeners();
    co_return created;
}

// Everything before the removal of the stored id runs without suspending, so the caller finds the
// state already empty when it gets the task back.
QCoro::Task<> SpacesProvider::clear() {
    QPointer<SpacesProvider> self(this);
    ++m_session;
    ++m_selectionGeneration;
    replaceList({});
    m_selected.reset();
    m_loadRunning = m_creating = m_awaitingCatchUp = false;
    m_catchUpTimer->stop();
    m_error.reset();
    // A list loaded for the previous user (this holder's load or the catch-up) may still be on its
    // way through the bus; a fresh subscription never receives it.
    if (!m_disposed) listenForLoadedLists();
    m_bus.emit(CurrentSpaceChangedEvent(std::nullopt));
    notifyListeners();
    try {
        co_await m_storage.remove(storageKey());
    } catch (const std::exception &e) {
        qWarning().noquote() << "SpacesProvider: could not delete the stored space id:" << e.what();
    }
}

// Stops the reaction to events but keeps the list readable. The flag also makes loadSpaces and
// onCatchUpOverdue return early and keeps a later clear from subscribing again.
void SpacesProvider::dispose() {
    m_disposed = true;
    m_dispatcher->stop();
    m_loadedSub.cancel();
    m_connectedSub.cancel();
    m_updatedSub.cancel();
    m_catchUpTimer->stop();
}

// Takes the list by value because the coroutine may outlive the event that carried it. Listeners
// hear of the replacement after the restore, together with the current space, unless a row change
// flushes it sooner.
QCoro::Task<> SpacesProvider::onSpacesLoaded(QList<Space> spaces) {
    QPointer<SpacesProvider> self(this);
    replaceList(std::move(spaces));
    qDebug().noquote() << QStringLiteral("SpacesProvider: Received SpacesLoadedEvent with %1 spaces").arg(m_spaces.size());
    co_await restoreCurrentSpace();
    if (!self) co_return;
    if (m_awaitingCatchUp) {
        m_awaitingCatchUp = false;
        m_catchUpTimer->stop();
    }
    notifyListeners();
}

void SpacesProvider::onConnected(bool isReconnected) {
    // Waiting makes sense only for a first connection with nothing listed and nothing running;
    // otherwise the state stays as it is.
    if (isReconnected || isLoading() || !m_spaces.isEmpty()) return;
    // The first connection's catch-up brings the list; show loading until it does.
    m_awaitingCatchUp = true;
    m_catchUpTimer->start();
    notifyListeners();
}

void SpacesProvider::onCatchUpOverdue() {
    if (!m_awaitingCatchUp || m_disposed) return;
    // The catch-up did not bring the list (its load failed): load it here rather than leave the
    // holder loading for ever.
    qDebug().noquote() << "SpacesProvider: catch-up brought no space list, loading it";
    // Must be cleared before the load starts: isLoading includes this flag, and loadSpaces would
    // return at once.
    m_awaitingCatchUp = false;
    startLoad("SpacesProvider.onCatchUpOverdue");
}

void SpacesProvider::onSpaceUpdated(const Space &space) {
    // An update for an id that is not listed is ignored; unlike addOrReplaceSpace, this does not
    // append.
    if (replaceEntry(space)) notifyListeners();
}

bool SpacesProvider::replaceEntry(const Space &space) {
    const auto row = m_rowById.constFind(space.spaceId);
    if (row == m_rowById.cend() || m_spaces.at(*row).isSameSnapshot(space)) return false;
    flushListReplacement();
    m_spaces[*row] = space;
    // m_selected is a copy, so it has to change along with the row. selectedSpaceChanged is left
    // to the caller's notifyListeners.
    if (m_selected && m_selected->spaceId == space.spaceId) m_selected = space;
    Q_EMIT spaceReplaced(static_cast<int>(*row));
    Q_EMIT spacesChanged();
    return true;
}

} // namespace vintorra

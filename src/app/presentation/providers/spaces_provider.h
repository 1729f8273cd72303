#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "domain/entities/space.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConnectionManager;
class CreateSpaceUseCase;
class InvitationFrameDecoder;
class LoadSpacesUseCase;
class SpaceEventDispatcher;
class SpaceFrameDecoder;
class StorageRepository;

// The spaces the signed-in user belongs to and the current space, remembered across restarts
// under "selected_space_id". Other features follow the current space through
// CurrentSpaceChangedEvent and read the list directly. Also owns the dispatcher of the service's
// decoded space and invitation frames (SpaceEventDispatcher).
//
// A busy holder: a burst of frames changes the list many times a second, so it tells each group
// on its own — the list (with what changed in it, for list models), the current space, and the
// load status — and a change costs the same however long the list is.
class SpacesProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY spacesChanged)
    Q_PROPERTY(vintorra::Space selectedSpace READ selectedSpaceValue NOTIFY selectedSpaceChanged)
    Q_PROPERTY(QString selectedSpaceId READ selectedSpaceId NOTIFY selectedSpaceChanged)
    Q_PROPERTY(bool hasSelectedSpace READ hasSelectedSpace NOTIFY selectedSpaceChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY statusChanged)

public:
    static constexpr auto kSelectedSpaceKey = "selected_space_id";
    // How long a load waits for the connection, and how long the first connection's catch-up may
    // take to bring the list before the holder loads it itself.
    static constexpr Millis kConnectionWait = 10s;

    SpacesProvider(ConnectionManager &connection, CreateSpaceUseCase &createSpace, EventBus &bus,
                   LoadSpacesUseCase &loadSpaces, StorageRepository &storage, SpaceFrameDecoder &spaceFrames,
                   InvitationFrameDecoder &invitationFrames, Clock &clock, QObject *parent = nullptr);
    ~SpacesProvider() override;

    const QList<Space> &spaces() const { return m_spaces; }
    const std::optional<Space> &selectedSpace() const { return m_selected; }
    bool isLoading() const { return m_loadRunning || m_creating || m_awaitingCatchUp; }
    const std::optional<QString> &error() const { return m_error; }
    // The listed space with this id, if any.
    std::optional<Space> findSpace(const QString &spaceId) const;

    int count() const { return static_cast<int>(m_spaces.size()); }
    Space selectedSpaceValue() const { return m_selected.value_or(Space{}); }
    QString selectedSpaceId() const { return m_selected ? m_selected->spaceId : QString(); }
    bool hasSelectedSpace() const { return m_selected.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }

    // Loads the list and restores the current space; does nothing while a load runs.
    QCoro::Task<> loadSpaces();
    Q_INVOKABLE void reload();
    // Makes the listed space with this id current. An id that is not listed changes nothing and
    // answers false.
    Q_INVOKABLE bool selectSpace(const QString &spaceId);
    // Creates a space, appends it and makes it current. Yields the created space, or none on
    // failure (the text is then in `error`).
    QCoro::Task<std::optional<Space>> createSpace(QString name, QString description);
    // Forgets everything of the signed-in user and deletes the stored id.
    QCoro::Task<> clear();
    QCoro::Task<> resetForSignOut() override { return clear(); }
    void dispose();

    // A space the service announced: appended when new, else its entry is replaced.
    void addOrReplaceSpace(const Space &space);
    // The "allow invite links" flag of a listed space; unknown ids change nothing.
    void setAllowInviteLinks(const QString &spaceId, bool allow);

Q_SIGNALS:
    // The list changed in one of three ways, each followed by `spacesChanged`: rows appended at its
    // end, one entry replaced in place, or the whole list replaced (a load, a sign-out).
    void spacesAppended(int first, int last);
    void spaceReplaced(int row);
    void spacesReset();
    void spacesChanged();
    // The current space, or its record, changed.
    void selectedSpaceChanged();
    // isLoading or error changed.
    void statusChanged();

private:
    friend class SpaceEventDispatcher;

    // Tells what changed since the last call: a replaced list, the current space, the status.
    void notifyListeners();
    // The whole list is replaced; told at the next notifyListeners (or before any row change).
    void replaceList(QList<Space> spaces);
    void flushListReplacement();
    void appendSpace(const Space &space);
    void listenForLoadedLists();
    QCoro::Task<> restoreCurrentSpace();
    QCoro::Task<> onSpacesLoaded(QList<Space> spaces);
    void onConnected(bool isReconnected);
    void onSpaceUpdated(const Space &space);
    void onCatchUpOverdue();
    // Replaces the entry with the record's id (and the current space) unless nothing new; answers
    // whether the list changed.
    bool replaceEntry(const Space &space);
    // Starts a load from a frame or a timer; a running load makes it a no-op.
    void startLoad(const char *why);
    void writeStoredId(const QString &spaceId);

    ConnectionManager &m_connection;
    CreateSpaceUseCase &m_createSpace;
    EventBus &m_bus;
    LoadSpacesUseCase &m_loadSpaces;
    StorageRepository &m_storage;
    Clock &m_clock;

    QList<Space> m_spaces;
    // Row of each listed id (the first row when the service repeats one).
    QHash<QString, qsizetype> m_rowById;
    bool m_listReplaced = false;
    std::optional<Space> m_selected;
    // What listeners were last told of the current space and the status.
    std::optional<Space> m_toldSelected;
    bool m_toldLoading = false;
    QString m_toldError;
    std::optional<QString> m_error;
    bool m_loadRunning = false;
    bool m_creating = false;
    bool m_awaitingCatchUp = false;
    bool m_disposed = false;
    // Bumped by every choice of a space (select, create, clear): a restore that read the stored id
    // before a choice keeps the choice.
    quint64 m_selectionGeneration = 0;
    // Bumped by clear: work started for the previous user drops its outcome.
    quint64 m_session = 0;

    std::unique_ptr<SpaceEventDispatcher> m_dispatcher;
    std::unique_ptr<ClockTimer> m_catchUpTimer;
    Subscription m_loadedSub;
    Subscription m_connectedSub;
    Subscription m_updatedSub;
};

} // namespace vintorra

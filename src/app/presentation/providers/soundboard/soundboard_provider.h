/*
 * Gives the interface one object through which to follow and control sounds during a call. QML
 * calls the void invokables, C++ callers can await the matching tasks, and the outcome is read
 * back through the properties. Waits are asked of the playback guard by room, bursts are grouped
 * by user id, and the tiles with their blocking reasons sit in a list model held by value. The
 * objects handed over in Dependencies are kept as references, so they have to outlive the
 * provider.
 */
#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "core/utils/clock.h"
#include "data/services/soundboard/soundboard_audio_service.h"
#include "domain/entities/soundboard_catalog.h"
#include "presentation/providers/soundboard/soundboard_playback_guard.h"
#include "presentation/providers/soundboard/soundboard_sounds_model.h"

#include <QHash>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vintorra {

// These types appear below only behind references or a shared_ptr, for which an incomplete type is
// enough. Types held by value, such as the catalog and the sounds model, need their full
// definition and come in through the includes.
class LoadSoundboardCatalogUseCase;
class PlaySoundboardSoundUseCase;
class StopSoundboardPlaybackUseCase;
class SoundboardAudioSettings;
class SoundboardPlayAttempt;
class SoundboardPlayReceivedEvent;
class SoundboardRoomBusyEvent;
class SoundboardCatalogChangedEvent;
class SoundboardStopReceivedEvent;
class WebSocketConnectedEvent;
class ApiException;

// A sound shown over a participant's tile while it plays.
struct SoundboardBurst {
    QString id;
    QString emoji;
    QString name;
};

// The in-call soundboard: the catalog of the call's space, whether the user may play, play and
// stop, the waits the service imposes per room, the bursts over the participants' tiles, and the
// local volume and mute. The call binder attaches it to the active call and detaches it.
class SoundboardProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(QString roomId READ roomIdText NOTIFY changed)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    Q_PROPERTY(bool audioOutputUnconfirmed READ audioOutputUnconfirmed NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString controlTooltip READ controlTooltip NOTIFY changed)
    Q_PROPERTY(qint64 cooldownRemainingMs READ cooldownRemainingMs NOTIFY changed)
    Q_PROPERTY(qint64 roomBusyRemainingMs READ roomBusyRemainingMs NOTIFY changed)
    Q_PROPERTY(int burstRevision READ burstRevision NOTIFY burstsChanged)
    Q_PROPERTY(QAbstractListModel *sounds READ soundsModel CONSTANT)
public:
    enum class Status { idle, loading, ready, empty, error, unavailable };
    Q_ENUM(Status)

    struct Dependencies {
        SoundboardAudioService &audio;
        SoundboardAudioSettings &settings;
        SoundboardPlaybackGuard &guard;
        LoadSoundboardCatalogUseCase &load;
        PlaySoundboardSoundUseCase &play;
        StopSoundboardPlaybackUseCase &stop;
        EventBus &bus;
        Clock &clock;
        // The signed-in user's id; none when nobody is signed in.
        std::function<std::optional<QString>()> currentUserId;
    };

    explicit SoundboardProvider(Dependencies deps, QObject *parent = nullptr);
    ~SoundboardProvider() override;

    // The room is required but the space is optional, so code that uses m_spaceId has to cope with
    // a call that has none.
    void attachCall(bool canPlay, const QString &roomId, const std::optional<QString> &spaceId);
    void detachCall();
    void updateAudioRoute(const QList<SoundboardOutputDevice> &devices, const std::optional<QString> &selectedId);

    Q_INVOKABLE void loadCatalog();
    Q_INVOKABLE void play(const QString &soundId);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setMuted(bool muted);
    // The bursts over one participant's tile, oldest first: maps of id, emoji and name.
    Q_INVOKABLE QVariantList burstsFor(const QString &userId) const;

    QCoro::Task<> loadCatalogTask();
    // Takes the whole sound by value, where the invokable takes an id: a coroutine copies its
    // parameters into its frame, so the sound stays valid across suspensions even if the catalog
    // is replaced meanwhile.
    QCoro::Task<> playTask(SoundboardSound sound);
    QCoro::Task<> stopTask();

    bool isPlayDisabled(const SoundboardSound &sound) const { return !disabledReason(sound).isEmpty(); }
    // An empty text means the sound can be played. isPlayDisabled tests for just that and the
    // sounds model follows the same rule, so whatever blocks a sound must give a non-empty reason.
    QString disabledReason(const SoundboardSound &sound) const;
    // Answers for the room passed in, which need not be the attached one; the guard holds the
    // waits and nothing is cached here.
    std::chrono::milliseconds cooldownRemaining(const QString &room) const { return m_guard.cooldownRemaining(room); }
    std::chrono::milliseconds roomBusyRemaining(const QString &room) const { return m_guard.roomBusyRemaining(room); }

    Status status() const { return m_status; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &roomId() const { return m_roomId; }
    const std::optional<QString> &spaceId() const { return m_spaceId; }
    bool canPlay() const { return m_canPlay; }
    bool audioOutputUnconfirmed() const { return m_audioOutputUnconfirmed; }
    const SoundboardCatalog &catalog() const { return m_catalog; }
    // Counts the users in the hash, not their bursts. When a user's last burst ends, the key has
    // to be removed: an empty list left under it would still read as playing. The property is tied
    // to `changed`, so a change of bursts that flips this value needs that signal besides
    // `burstsChanged`.
    bool isPlaying() const { return !m_bursts.isEmpty(); }
    double volume() const;
    bool muted() const;
    QString controlTooltip() const;
    QHash<QString, QList<SoundboardBurst>> burstsByUserId() const { return m_bursts; }
    // Points at a member, so it stays the same and valid for the provider's whole life, which is
    // why the property can be CONSTANT. Changes reach a view through the model's own row signals.
    SoundboardSoundsModel *soundsModel() { return &m_model; }

    QCoro::Task<> resetForSignOut() override;

    // "0с" for nothing left; otherwise whole seconds rounded up, with a Cyrillic "с".
    static QString formatSeconds(std::chrono::milliseconds remaining);

Q_SIGNALS:
    // One signal serves the properties from status to roomBusyRemainingMs, so a single emission
    // makes QML read each bound one again.
    void changed();
    void burstsChanged();

private:
    // QML receives an empty string when there is no error, so there it can't tell a missing
    // message from an empty one; C++ callers can, through errorMessage().
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString roomIdText() const { return m_roomId.value_or(QString()); }
    // The remaining time shrinks with the clock, without an event to announce it. A binding on it
    // moves on only when `changed` is emitted again while the wait runs.
    qint64 cooldownRemainingMs() const;
    qint64 roomBusyRemainingMs() const;
    // burstsFor is a plain method call, which gives a QML binding nothing to watch. A binding that
    // also reads this number is evaluated again on `burstsChanged`.
    int burstRevision() const { return m_burstRevision; }

    void notify();
    bool isCurrentCall(const std::optional<QString> &room, const std::optional<QString> &space) const;
    void setCatalog(SoundboardCatalog catalog);
    void prefetchCatalog();
    void handleLoadError(const ApiException &error);
    void handlePlayError(const ApiException &error, const SoundboardSound &sound);
    enum class LocalOutcome { started, failed, gone };
    // Room and space come as copies of the values at the start, so after a suspension they can
    // still be compared with the current call, which may have changed by then.
    QCoro::Task<LocalOutcome> playSoundLocally(SoundboardSound sound, std::optional<QString> room, std::optional<QString> space);
    QCoro::Task<> playRemoteSound(SoundboardSound sound, std::optional<QString> room, std::optional<QString> space);
    // The attempt is passed as a shared_ptr, here and to runLocal, so it lives until the last
    // coroutine holding it has finished, in whichever order they end.
    QCoro::Task<> raceRequest(std::shared_ptr<SoundboardPlayAttempt> attempt, QString room, QString soundId,
                              std::optional<QString> space);
    QCoro::Task<> runLocal(std::shared_ptr<SoundboardPlayAttempt> attempt, SoundboardSound sound,
                           std::optional<QString> room, std::optional<QString> space);
    void addBurst(const SoundboardSound &sound, const QString &userId);
    void clearBursts();
    void ensureCountdownTimer();

    void onPlay(const SoundboardPlayReceivedEvent &event);
    void onRoomBusy(const SoundboardRoomBusyEvent &event);
    void onCatalogChange(const SoundboardCatalogChangedEvent &event);
    void onStop(const SoundboardStopReceivedEvent &event);
    void onConnected(const WebSocketConnectedEvent &event);

    Dependencies m_deps;
    SoundboardPlaybackGuard &m_guard;
    SoundboardCatalog m_catalog;
    Status m_status = Status::idle;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_roomId;
    std::optional<QString> m_spaceId;
    bool m_canPlay = false;
    bool m_audioOutputUnconfirmed = false;
    QHash<QString, QList<SoundboardBurst>> m_bursts;
    int m_burstRevision = 0;
    std::vector<DeferredTimer> m_burstTimers;
    DeferredTimer m_countdown;
    // Counts catalog loads: an answer applies only when no later load has started since.
    quint64 m_loadGeneration = 0;
    SoundboardSoundsModel m_model;
    // Declared last and therefore destroyed first: the subscriptions go while the members that
    // event handlers work with still exist.
    std::vector<Subscription> m_subscriptions;
};

} // namespace vintorra

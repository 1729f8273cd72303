#pragma once

#include "core/events/event_bus.h"
#include "core/utils/clock.h"
#include "domain/entities/soundboard_catalog.h"
#include "domain/entities/soundboard_catalog_change_type.h"
#include "domain/use_cases/soundboard/manage_soundboard_sound_use_cases.h"
#include "presentation/providers/soundboard/sound_preview.h"
#include "presentation/providers/soundboard/soundboard_sounds_model.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

class LoadSoundboardCatalogUseCase;
class SoundboardAudioService;
class SoundPlayerFactory;
class SoundboardCatalogChangedEvent;

// The management screen's holder of one space's own sounds: one per opened screen. It loads the
// catalog, uploads, edits and deletes sounds, follows the catalog changes heard on the bus, and
// while a sound is still being processed polls the catalog every 3 s. Every change it makes or
// finds is published as a SoundboardCatalogChangedEvent, so the call's sounds follow.
class SoundboardManagementProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage WRITE setCanManage NOTIFY changed)
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString uploadStageLabel READ uploadStageLabel NOTIFY changed)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(bool isLoadingCatalog READ isLoadingCatalog NOTIFY changed)
    Q_PROPERTY(bool hasQuota READ hasQuota NOTIFY changed)
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY changed)
    Q_PROPERTY(bool limitReached READ isCustomSoundLimitReached NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QStringList deletingSoundIds READ deletingSoundIds NOTIFY changed)
    Q_PROPERTY(bool hasVolumeRange READ hasVolumeRange NOTIFY changed)
    // The ready sound being listened to on its row, or "".
    Q_PROPERTY(QString previewingSoundId READ previewingSoundId NOTIFY changed)
    // The space's own sounds; `reason` holds each row's status line.
    Q_PROPERTY(QAbstractListModel *sounds READ soundsModel CONSTANT)

public:
    static constexpr Millis kPendingPollInterval = std::chrono::seconds(3);

    enum class Status { loading, ready, empty, error, unavailable, forbidden };

    struct Dependencies {
        LoadSoundboardCatalogUseCase *load = nullptr;
        UploadSoundboardSoundUseCase *upload = nullptr;
        UpdateSoundboardSoundUseCase *update = nullptr;
        DeleteSoundboardSoundUseCase *remove = nullptr;
        EventBus *bus = nullptr;
        Clock *clock = nullptr;
        SoundboardAudioService *audio = nullptr;  // fetches a sound's file for its preview
        SoundPlayerFactory *players = nullptr;
    };

    explicit SoundboardManagementProvider(QObject *parent = nullptr);  // the registry's use cases
    SoundboardManagementProvider(Dependencies dependencies, QObject *parent = nullptr);
    ~SoundboardManagementProvider() override;

    const QString &spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    bool canManage() const { return m_canManage; }
    void setCanManage(bool canManage);
    Status status() const { return m_status; }
    QString statusName() const;
    const QString &errorMessage() const { return m_errorMessage; }
    std::optional<SoundboardUploadStage> uploadStage() const { return m_uploadStage; }
    QString uploadStageLabel() const;
    double uploadProgress() const { return m_uploadProgress; }
    bool isSaving() const { return m_isSaving; }
    bool isLoadingCatalog() const { return m_isLoadingCatalog; }
    const SoundboardCatalog &catalog() const { return m_catalog; }
    std::optional<qint64> maxCustomSounds() const;
    qint64 activeCustomSoundCount() const;
    bool isCustomSoundLimitReached() const;
    bool hasPendingCustomSounds() const;
    bool hasQuota() const { return maxCustomSounds().has_value(); }
    QString quotaText() const;
    bool canAdd() const;
    bool hasVolumeRange() const;
    QString previewingSoundId() const { return m_preview.isPlaying() ? m_previewSoundId : QString(); }
    QStringList deletingSoundIds() const { return QStringList(m_deleting.cbegin(), m_deleting.cend()); }
    Q_INVOKABLE bool isDeleting(const QString &soundId) const { return m_deleting.contains(soundId); }
    bool isPolling() const { return m_poller && m_poller->isActive(); }
    QAbstractListModel *soundsModel() { return &m_sounds; }

    QCoro::Task<> loadCatalog(bool showLoading = true);
    // The file is streamed from its path. True when the sound was registered.
    QCoro::Task<bool> uploadSound(QString path, QString fileName, QString contentType, QString name, QString emoji,
                                  std::optional<double> volumeOffsetDb, bool bypassLocalQuota = false);
    // A new file for a sound whose processing failed: the failed one is deleted first (a refusal
    // there uploads nothing), and the new one is not held to the local quota.
    QCoro::Task<bool> replaceFailedSound(QString failedSoundId, QString path, QString fileName, QString contentType, QString name,
                                         QString emoji, std::optional<double> volumeOffsetDb);
    QCoro::Task<bool> updateSound(QString soundId, QString name, QString emoji, std::optional<double> volumeOffsetDb);
    QCoro::Task<bool> deleteSound(QString soundId);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void remove(const QString &soundId);
    // The sound editor's result: a new sound from its "path", "fileName", "mimeType", "name" and
    // "emoji", or (with a sound id) the new name and emoji of that sound.
    Q_INVOKABLE void add(const QVariantMap &result);
    Q_INVOKABLE void edit(const QString &soundId, const QVariantMap &result);
    // The editor's result for a failed sound, with a new file.
    Q_INVOKABLE void replace(const QString &failedSoundId, const QVariantMap &result);
    // Starts or stops listening to a ready sound on this machine; taps during a start are ignored.
    Q_INVOKABLE void togglePreview(const QString &soundId);

    // A ready sound's status line: "2.5 с", "Готов", "Обрабатывается", "Ошибка: …".
    static QString statusLine(const SoundboardSound &sound);

Q_SIGNALS:
    void changed();
    // The outcome of an action started from the view, for its message.
    void actionFinished(bool ok, const QString &message);
    // A short message that is no outcome of an action (a snack bar).
    void notice(const QString &text);
    // An editor's result could not be sent: the editor opens again with it as its draft.
    void editorReopenRequested(const QString &soundId, bool reupload, const QVariantMap &draft, const QString &error);

private:
    void setCatalog(SoundboardCatalog catalog);
    void publish(SoundboardCatalogChangeType type, const SoundboardSound *sound, const QString &soundId = {});
    void onCatalogChange(const SoundboardCatalogChangedEvent &event);
    void updatePoller();
    QCoro::Task<> pollOnce();
    void setFailure(const ApiException &error);
    // Runs a view's action and tells its outcome: `success`, or the error text, or `fallback`.
    // On failure an editor's result goes back to a reopened editor.
    struct EditorReopen {
        QString soundId;
        bool reupload = false;
        QVariantMap draft;
    };
    void report(QCoro::Task<bool> action, QString success, QString fallback, std::optional<EditorReopen> reopen = std::nullopt);
    QCoro::Task<> runPreview(SoundboardSound sound);
    // A sound that changed under its preview (gone, no longer ready, another file) is not heard on.
    void stopStalePreview();

    Dependencies m_deps;
    QString m_spaceId;
    bool m_canManage = false;
    SoundboardCatalog m_catalog;
    Status m_status = Status::forbidden;
    QString m_errorMessage;
    std::optional<SoundboardUploadStage> m_uploadStage;
    double m_uploadProgress = 0.0;
    bool m_isSaving = false;
    bool m_isLoadingCatalog = false;
    QSet<QString> m_deleting;
    std::unique_ptr<ClockTimer> m_poller;
    SoundboardSoundsModel m_sounds;
    std::vector<Subscription> m_subscriptions;
    quint64 m_generation = 0;  // bumped when the space changes: older answers are dropped
    SoundPreview m_preview;
    QString m_previewSoundId;
    std::optional<QString> m_previewUrl;
    bool m_previewStarting = false;
};

} // namespace vintorra

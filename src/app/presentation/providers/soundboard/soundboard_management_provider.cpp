/*
 * Keeps the sound catalog of one space for managing its custom sounds, and runs the uploads,
 * edits, deletions and previews. Catalogs from loads, polls, bus events and finished actions pass
 * through setCatalog, which brings the status, list, poller and preview in line. Successful
 * changes are published on the bus, to which this object also subscribes. After waiting on a use
 * case, a coroutine checks that the object still exists and that the space generation is
 * unchanged, so a late answer cannot alter another space's catalog. The add, edit, replace and
 * remove calls turn the outcomes into signals.
 */
#include "presentation/providers/soundboard/soundboard_management_provider.h"

#include "core/utils/task.h"
#include "data/services/soundboard/sound_player_service.h"
#include "data/services/soundboard/soundboard_audio_service.h"
#include "domain/entities/soundboard_exception.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "presentation/utils/registered.h"

#include <QJsonObject>
#include <QPointer>

namespace vintorra {

namespace {

// Builds the form in which publish puts a sound into a catalog event. Optional texts are left out
// when absent instead of being written as null.
QJsonObject managedSoundJson(const SoundboardSound &sound) {
    QJsonObject json{{"id", sound.id},
                     {"name", sound.name},
                     {"emoji", sound.emoji},
                     {"sound_type", sound.type == SoundboardSoundType::custom ? "custom" : "bundled"},
                     {"duration_ms", sound.durationMs},
                     {"status", sound.status == SoundboardSoundStatus::pending  ? "pending"
                                : sound.status == SoundboardSoundStatus::failed ? "failed"
                                                                                : "ready"},
                     {"volume_offset_db", sound.volumeOffsetDb}};
    const auto put = [&json](const char *key, const std::optional<QString> &value) {
        if (value) json.insert(QLatin1String(key), *value);
    };
    put("audio_asset_key", sound.audioAssetKey);
    put("audio_url", sound.audioUrl);
    put("space_id", sound.spaceId);
    put("checksum", sound.checksum);
    put("fail_reason", sound.failReason);
    return json;
}

// What members of a call would notice: the asset key, checksum and space are not compared.
bool soundsEqualForBroadcast(const SoundboardSound &a, const SoundboardSound &b) {
    return a.status == b.status && a.audioUrl == b.audioUrl && a.durationMs == b.durationMs && a.failReason == b.failReason &&
           a.name == b.name && a.emoji == b.emoji && a.volumeOffsetDb == b.volumeOffsetDb && a.type == b.type;
}

} // namespace

// A dependency may be null here, so the methods test the ones they need before using them.
SoundboardManagementProvider::SoundboardManagementProvider(QObject *parent)
    : SoundboardManagementProvider(Dependencies{registeredOrNull<LoadSoundboardCatalogUseCase>(),
                                                registeredOrNull<UploadSoundboardSoundUseCase>(),
                                                registeredOrNull<UpdateSoundboardSoundUseCase>(),
                                                registeredOrNull<DeleteSoundboardSoundUseCase>(), registeredOrNull<EventBus>(),
                                                registeredOrNull<Clock>(), registeredOrNull<SoundboardAudioService>(),
                                                registeredOrNull<SoundPlayerFactory>()},
                                   parent) {}

SoundboardManagementProvider::SoundboardManagementProvider(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_deps(dependencies),
      m_sounds([](const SoundboardSound &sound) { return statusLine(sound); }),
      m_preview(dependencies.players, dependencies.clock) {
    // The preview's signal is passed on as this object's own, so listeners need only one signal
    // for preview and catalog state.
    connect(&m_preview, &SoundPreview::changed, this, &SoundboardManagementProvider::changed);
    if (m_deps.bus) {
        m_subscriptions.push_back(
            m_deps.bus->on<SoundboardCatalogChangedEvent>(this, [this](const auto &e) { onCatalogChange(e); }));
        // Changes may have been missed while the connection was down, so each connect loads the
        // catalog again, without switching the status to loading.
        m_subscriptions.push_back(m_deps.bus->on<WebSocketConnectedEvent>(this, [this](const auto &) {
            spawn(loadCatalog(false), "SoundboardManagementProvider.reconnected");
        }));
    }
    if (m_deps.clock) {
        m_poller = m_deps.clock->createTimer();
        m_poller->setInterval(kPendingPollInterval);
        connect(m_poller.get(), &ClockTimer::timeout, this, [this] { spawn(pollOnce(), "SoundboardManagementProvider.poll"); });
    }
}

SoundboardManagementProvider::~SoundboardManagementProvider() = default;

void SoundboardManagementProvider::setSpaceId(const QString &spaceId) {
    if (spaceId == m_spaceId) return;
    m_spaceId = spaceId;
    // From here on, answers still under way for the previous space are discarded by the coroutines
    // waiting for them.
    ++m_generation;
    m_catalog = SoundboardCatalog{};
    m_sounds.setSounds({});
    // A discarded load returns without clearing this flag, so it is cleared here; otherwise the
    // new space could not be loaded.
    m_isLoadingCatalog = false;
    // This only sets the status; no load is started here.
    m_status = m_canManage ? Status::loading : Status::forbidden;
    updatePoller();
    Q_EMIT changed();
}

void SoundboardManagementProvider::setCanManage(bool canManage) {
    if (canManage == m_canManage) return;
    m_canManage = canManage;
    m_status = canManage ? Status::loading : Status::forbidden;
    updatePoller();
    Q_EMIT changed();
}

QString SoundboardManagementProvider::statusName() const {
    switch (m_status) {
    case Status::loading: return QStringLiteral("loading");
    case Status::ready: return QStringLiteral("ready");
    case Status::empty: return QStringLiteral("empty");
    case Status::error: return QStringLiteral("error");
    case Status::unavailable: return QStringLiteral("unavailable");
    // Leaving the switch instead of returning lets the final return also cover a value outside the
    // enum.
    case Status::forbidden: break;
    }
    return QStringLiteral("forbidden");
}

QString SoundboardManagementProvider::uploadStageLabel() const {
    if (!m_uploadStage) return {};
    switch (*m_uploadStage) {
    case SoundboardUploadStage::reserving: return QStringLiteral("Готовим загрузку");
    case SoundboardUploadStage::uploading: return QStringLiteral("Загружаем файл");
    case SoundboardUploadStage::confirming: return QStringLiteral("Подтверждаем файл");
    case SoundboardUploadStage::registering: break;
    }
    return QStringLiteral("Регистрируем звук");
}

// None when the catalog has no limits as well as when its limits name no maximum; the limit check
// then lets any count through.
std::optional<qint64> SoundboardManagementProvider::maxCustomSounds() const {
    return m_catalog.limits ? m_catalog.limits->maxCustomSounds : std::nullopt;
}

qint64 SoundboardManagementProvider::activeCustomSoundCount() const {
    // Pending sounds take up a place and failed ones do not: ten sounds of which two failed count
    // as eight, so a maximum of 10 leaves room for two.
    return std::count_if(m_catalog.custom.cbegin(), m_catalog.custom.cend(),
                         [](const SoundboardSound &s) { return s.status != SoundboardSoundStatus::failed; });
}

bool SoundboardManagementProvider::isCustomSoundLimitReached() const {
    const auto max = maxCustomSounds();
    return max && activeCustomSoundCount() >= *max;
}

bool SoundboardManagementProvider::hasPendingCustomSounds() const {
    return std::any_of(m_catalog.custom.cbegin(), m_catalog.custom.cend(),
                       [](const SoundboardSound &s) { return s.status == SoundboardSoundStatus::pending; });
}

QString SoundboardManagementProvider::quotaText() const {
    const auto max = maxCustomSounds();
    if (!max) return {};
    return QStringLiteral("Звуки: %1 из %2").arg(activeCustomSoundCount()).arg(*max);
}

bool SoundboardManagementProvider::canAdd() const {
    // Requiring ready or empty means that a catalog has been applied, since the sound limit is
    // read from it. A running save or upload also blocks adding.
    return m_canManage && (m_status == Status::ready || m_status == Status::empty) && !m_isSaving && !m_uploadStage &&
           !isCustomSoundLimitReached();
}

bool SoundboardManagementProvider::hasVolumeRange() const {
    // Both ends must be known; a range with only one bound is treated as no range.
    return m_catalog.limits && m_catalog.limits->volumeOffsetDbMin && m_catalog.limits->volumeOffsetDbMax;
}

QString SoundboardManagementProvider::statusLine(const SoundboardSound &sound) {
    switch (sound.status) {
    case SoundboardSoundStatus::pending: return QStringLiteral("Обрабатывается");
    case SoundboardSoundStatus::failed:
        return sound.failReason && !sound.failReason->isEmpty() ? QStringLiteral("Ошибка: ") + *sound.failReason
                                                                : QStringLiteral("Ошибка обработки");
    case SoundboardSoundStatus::ready: break;
    }
    // A duration under 1 ms is taken as unknown and shows only that the sound is ready; 2340 ms
    // shows as 2.3 seconds.
    if (sound.durationMs < 1) return QStringLiteral("Готов");
    return QString::number(double(sound.durationMs) / 1000.0, 'f', 1) + QStringLiteral(" с");
}

void SoundboardManagementProvider::setCatalog(SoundboardCatalog catalog) {
    m_catalog = std::move(catalog);
    // Without the right to manage the status stays as it is, so a bus event cannot turn forbidden
    // into ready.
    if (m_canManage) m_status = m_catalog.custom.isEmpty() ? Status::empty : Status::ready;
    m_sounds.setSounds(m_catalog.custom);
    // This and the preview check read m_catalog, so they must follow its replacement. Stopping the
    // preview can itself emit changed, so the status and the list are already up to date by then.
    updatePoller();
    stopStalePreview();
    Q_EMIT changed();
}

void SoundboardManagementProvider::stopStalePreview() {
    if (!m_preview.isPlaying()) return;
    const auto sound = m_catalog.find(m_previewSoundId);
    // The URL is compared with the one noted when the preview began, so a sound whose audio was
    // replaced does not go on playing its old file.
    if (!sound || sound->status != SoundboardSoundStatus::ready || sound->audioUrl != m_previewUrl) m_preview.stop();
}

// A tap on the sound that is playing only stops it, and a tap on another one stops the first and
// starts the second. While a start is still in progress, taps are ignored altogether.
void SoundboardManagementProvider::togglePreview(const QString &soundId) {
    if (m_previewStarting) return;
    const auto sound = m_catalog.find(soundId);
    if (!sound) return;
    if (!sound->audioUrl || sound->audioUrl->trimmed().isEmpty()) {
        Q_EMIT notice(QStringLiteral("Нет ссылки для прослушивания"));
        return;
    }
    // Read before the stop, which clears the playing state this depends on.
    const bool sameSound = m_preview.isPlaying() && m_previewSoundId == soundId;
    m_preview.stop();
    if (sameSound) return;
    spawn(runPreview(*sound), "SoundboardManagementProvider.preview");
}

// The sound is taken by value because the caller's copy is gone once this coroutine has suspended
// for the first time.
QCoro::Task<> SoundboardManagementProvider::runPreview(SoundboardSound sound) {
    QPointer<SoundboardManagementProvider> self(this);
    m_previewStarting = true;
    m_previewSoundId = sound.id;
    m_previewUrl = sound.audioUrl;
    bool failed = false;
    try {
        if (!m_deps.audio) throw std::runtime_error("no local playback");
        const QString path = co_await m_deps.audio->localFile(sound);
        if (!self) co_return;
        // A newer tap on another row, or the sound's change while its file came, wins.
        if (m_previewSoundId == sound.id) {
            // The base volume is a fixed 1.0, not the user's soundboard volume setting; the
            // sound's own offset is passed along with it.
            const double volume = soundboardVolumePercent(1.0, sound.volumeOffsetDb);
            const std::optional<qint64> whole;  // the whole file, until the player ends
            co_await m_preview.play(path, whole, whole, whole, volume);
        }
    } catch (...) {
        // The failure is only noted here, because the object may be gone by now; the clean-up and
        // the notice wait for the check below.
        failed = true;
    }
    if (!self) co_return;
    m_previewStarting = false;
    if (failed) {
        m_preview.stop();
        Q_EMIT notice(QStringLiteral("Не удалось прослушать звук"));
    }
    Q_EMIT changed();
}

// Sends either the whole sound or, when the pointer is null, just its id, as for deletions. The
// event names the current m_spaceId, so callers must make sure after a wait that the space has not
// changed; they do so by comparing generations.
void SoundboardManagementProvider::publish(SoundboardCatalogChangeType type, const SoundboardSound *sound, const QString &soundId) {
    if (!m_deps.bus) return;
    if (sound) m_deps.bus->emit(SoundboardCatalogChangedEvent(type, m_spaceId, managedSoundJson(*sound)));
    else m_deps.bus->emit(SoundboardCatalogChangedEvent(type, m_spaceId, std::nullopt, soundId));
}

void SoundboardManagementProvider::onCatalogChange(const SoundboardCatalogChangedEvent &event) {
    // The second test keeps an event with an empty space id from matching before a space has been
    // set.
    if (event.spaceId != m_spaceId || m_spaceId.isEmpty()) return;
    if (event.changeType == SoundboardCatalogChangeType::deleted) {
        if (!event.soundId || event.soundId->isEmpty()) return;
        setCatalog(m_catalog.remove(*event.soundId));
        return;
    }
    if (!event.sound) return;
    try {
        // The id is taken from "id" and, when that is not a string, from "sound_id". The sound
        // already known under it, if there is one, is handed over together with the patch.
        const QString id = event.sound->value(QStringLiteral("id")).toString(event.sound->value(QStringLiteral("sound_id")).toString());
        setCatalog(m_catalog.upsert(SoundboardSound::fromJsonPatch(*event.sound, m_catalog.find(id))));
    } catch (const std::exception &) {
        // A change we cannot read is left to the next load.
    }
}

void SoundboardManagementProvider::updatePoller() {
    if (!m_poller) return;
    // Polling is wanted only while a sound is pending and the user may manage, so it ends by
    // itself once the last one turns ready or failed. The isActive tests limit start and stop to
    // real transitions.
    const bool wanted = m_canManage && hasPendingCustomSounds();
    if (wanted && !m_poller->isActive()) m_poller->start();
    else if (!wanted && m_poller->isActive()) m_poller->stop();
}

void SoundboardManagementProvider::setFailure(const ApiException &error) { m_errorMessage = error.message(); }

QCoro::Task<> SoundboardManagementProvider::loadCatalog(bool showLoading) {
    if (!m_canManage) {
        m_status = Status::forbidden;
        Q_EMIT changed();
        co_return;
    }
    // The flag is shared with pollOnce, so within one space generation a load and a poll never
    // overlap. A call that comes in meanwhile returns at once and is not queued.
    if (m_isLoadingCatalog || !m_deps.load) co_return;
    m_isLoadingCatalog = true;
    if (showLoading) m_status = Status::loading;
    Q_EMIT changed();
    const quint64 generation = m_generation;
    QPointer<SoundboardManagementProvider> self(this);
    const QString spaceId = m_spaceId;
    const Result<SoundboardCatalog> result = co_await m_deps.load->execute(spaceId);
    // The loading flag is left alone on this path: setSpaceId has already cleared it, and a load
    // for the new space may have set it again.
    if (!self || generation != m_generation) co_return;
    m_isLoadingCatalog = false;
    if (result.isFailure()) {
        setFailure(result.error());
        // The cast gives null for other kinds of ApiException, and those are shown as a plain
        // error.
        const auto *soundboard = dynamic_cast<const SoundboardException *>(&result.error());
        m_status = soundboard && soundboard->unavailable() ? Status::unavailable : Status::error;
        Q_EMIT changed();
        co_return;
    }
    setCatalog(result.value());
}

// A poll publishes what changed since the catalog it had, so the call's sounds follow the service.
QCoro::Task<> SoundboardManagementProvider::pollOnce() {
    if (m_isLoadingCatalog || !m_deps.load || !m_canManage) co_return;
    m_isLoadingCatalog = true;
    const quint64 generation = m_generation;
    QPointer<SoundboardManagementProvider> self(this);
    const QString spaceId = m_spaceId;
    const Result<SoundboardCatalog> result = co_await m_deps.load->execute(spaceId);
    if (!self || generation != m_generation) co_return;
    m_isLoadingCatalog = false;
    if (result.isFailure()) {
        // A failed poll leaves the catalog, status and error text untouched; while sounds are
        // still pending the timer keeps running and the next interval tries again.
        updatePoller();
        Q_EMIT changed();
        co_return;
    }
    // Copied before setCatalog replaces it, because the comparison below needs the catalog from
    // before the poll.
    const SoundboardCatalog previous = m_catalog;
    setCatalog(result.value());
    for (const SoundboardSound &sound : m_catalog.custom) {
        const auto before = previous.find(sound.id);
        // New and changed sounds both go out as updated. One that went from pending to ready is
        // published, while one whose checksum alone differs is not.
        if (!before || !soundsEqualForBroadcast(*before, sound)) publish(SoundboardCatalogChangeType::updated, &sound);
    }
    for (const SoundboardSound &sound : previous.custom)
        if (!m_catalog.find(sound.id)) publish(SoundboardCatalogChangeType::deleted, nullptr, sound.id);
}

QCoro::Task<bool> SoundboardManagementProvider::uploadSound(QString path, QString fileName, QString contentType, QString name,
                                                            QString emoji, std::optional<double> volumeOffsetDb, bool bypassLocalQuota) {
    // The saving flag is shared with updateSound, so an upload and an edit exclude each other.
    // Deletions are tracked by id and do not block an upload.
    if (m_isSaving || m_uploadStage) co_return false;
    m_errorMessage.clear();
    if (!bypassLocalQuota && isCustomSoundLimitReached()) {
        m_errorMessage = QStringLiteral("Достигнут лимит звуков");
        Q_EMIT changed();
        co_return false;
    }
    if (!m_deps.upload) co_return false;
    m_isSaving = true;
    m_uploadProgress = 0.0;
    m_uploadStage = SoundboardUploadStage::reserving;
    Q_EMIT changed();
    QPointer<SoundboardManagementProvider> self(this);
    const quint64 generation = m_generation;
    // Filled in before the wait, so the upload keeps the space and the size limit it began with
    // even when the space is switched meanwhile. The offset is 0.0 when none was chosen or no
    // range is known.
    UploadSoundboardSoundUseCase::Request request{m_spaceId,
                                                  name,
                                                  emoji,
                                                  UploadSource::fromFile(path),
                                                  fileName,
                                                  contentType,
                                                  hasVolumeRange() ? volumeOffsetDb.value_or(0.0) : 0.0,
                                                  m_catalog.limits ? m_catalog.limits->maxFileSizeBytes : std::nullopt};
    // Both callbacks hold a guarded pointer instead of this, so a report that arrives after this
    // object is destroyed does nothing.
    const auto onProgress = [self](double fraction) {
        if (!self) return;
        self->m_uploadProgress = std::clamp(fraction, 0.0, 1.0);
        Q_EMIT self->changed();
    };
    const auto onStage = [self](SoundboardUploadStage stage) {
        if (!self) return;
        self->m_uploadStage = stage;
        Q_EMIT self->changed();
    };
    const Result<SoundboardSound> result = co_await m_deps.upload->execute(std::move(request), onProgress, onStage);
    if (!self) co_return false;
    // Reset before the generation check, because setSpaceId does not touch the saving state;
    // returning first would leave uploads and edits blocked after a switch of space.
    m_isSaving = false;
    m_uploadStage.reset();
    // After a switch of space the caller still learns the outcome, but the catalog now held is not
    // changed and nothing is published.
    if (generation != m_generation) co_return result.isSuccess();
    if (result.isFailure()) {
        setFailure(result.error());
        Q_EMIT changed();
        const auto *soundboard = dynamic_cast<const SoundboardException *>(&result.error());
        // The service counted more sounds than this screen knew of: show its count, keep the text.
        if (soundboard && soundboard->errorCode() == QLatin1String("SOUNDBOARD_LIMIT_REACHED")) {
            // The reload stores its own message when it fails, so the limit message is saved here
            // and put back afterwards.
            const QString kept = m_errorMessage;
            co_await loadCatalog(false);
            if (self) {
                m_errorMessage = kept;
                Q_EMIT changed();
            }
        }
        co_return false;
    }
    const SoundboardSound sound = result.value();
    setCatalog(m_catalog.upsert(sound));
    publish(SoundboardCatalogChangeType::added, &sound);
    co_return true;
}

QCoro::Task<bool> SoundboardManagementProvider::replaceFailedSound(QString failedSoundId, QString path, QString fileName,
                                                                   QString contentType, QString name, QString emoji,
                                                                   std::optional<double> volumeOffsetDb) {
    QPointer<SoundboardManagementProvider> self(this);
    // An id no longer in the catalog goes straight to the upload. That lets a retry work when the
    // first attempt deleted the failed sound and then could not upload the new one.
    if (m_catalog.find(failedSoundId)) {
        const bool deleted = co_await deleteSound(failedSoundId);
        if (!self || !deleted) co_return false;
    }
    // The last argument skips only the local limit check; a limit reported by the service is still
    // handled in uploadSound.
    co_return co_await uploadSound(path, fileName, contentType, name, emoji, volumeOffsetDb, true);
}

QCoro::Task<bool> SoundboardManagementProvider::updateSound(QString soundId, QString name, QString emoji,
                                                            std::optional<double> volumeOffsetDb) {
    if (m_isSaving || !m_deps.update) co_return false;
    m_errorMessage.clear();
    const auto existing = m_catalog.find(soundId);
    // Only a sound known to be pending or failed is refused. An id missing from the catalog
    // passes, and the use case's result decides.
    if (existing && existing->status != SoundboardSoundStatus::ready) {
        m_errorMessage = QStringLiteral("Можно редактировать только готовый звук");
        Q_EMIT changed();
        co_return false;
    }
    m_isSaving = true;
    Q_EMIT changed();
    QPointer<SoundboardManagementProvider> self(this);
    const quint64 generation = m_generation;
    const QString spaceId = m_spaceId;
    // Without a known range the offset is left out, unlike in an upload, where it becomes 0.0.
    const std::optional<double> offset = hasVolumeRange() ? volumeOffsetDb : std::nullopt;
    const Result<SoundboardSound> result = co_await m_deps.update->execute(spaceId, soundId, name, emoji, offset);
    if (!self) co_return false;
    m_isSaving = false;
    if (generation != m_generation) co_return result.isSuccess();
    if (result.isFailure()) {
        setFailure(result.error());
        Q_EMIT changed();
        co_return false;
    }
    const SoundboardSound sound = result.value();
    setCatalog(m_catalog.upsert(sound));
    publish(SoundboardCatalogChangeType::updated, &sound);
    co_return true;
}

QCoro::Task<bool> SoundboardManagementProvider::deleteSound(QString soundId) {
    // Tracking by id lets different sounds be deleted at the same time, while a second request for
    // the same one is refused until the first ends.
    if (m_deleting.contains(soundId) || !m_deps.remove) co_return false;
    m_errorMessage.clear();
    m_deleting.insert(soundId);
    Q_EMIT changed();
    QPointer<SoundboardManagementProvider> self(this);
    const quint64 generation = m_generation;
    const QString spaceId = m_spaceId;
    const Result<QString> result = co_await m_deps.remove->execute(spaceId, soundId);
    if (!self) co_return false;
    // Taken out before the generation check, so the id does not stay marked as being deleted after
    // a switch of space.
    m_deleting.remove(soundId);
    if (generation != m_generation) co_return result.isSuccess();
    // The error is read only when there is one. Null therefore stands for success as well as for a
    // failure of another type, which is why the test below asks for isFailure again.
    const auto *soundboard = result.isFailure() ? dynamic_cast<const SoundboardException *>(&result.error()) : nullptr;
    // A sound the service no longer knows is gone all the same.
    if (result.isFailure() && !(soundboard && soundboard->isNotFound())) {
        setFailure(result.error());
        Q_EMIT changed();
        co_return false;
    }
    setCatalog(m_catalog.remove(soundId));
    publish(SoundboardCatalogChangeType::deleted, nullptr, soundId);
    co_return true;
}

void SoundboardManagementProvider::reload() { spawn(loadCatalog(true), "SoundboardManagementProvider.reload"); }

// A QCoro task starts running when it is created, so the action is already under way here; this
// waits for its result and turns it into signals.
void SoundboardManagementProvider::report(QCoro::Task<bool> action, QString success, QString fallback,
                                          std::optional<EditorReopen> reopen) {
    // Everything is passed as a parameter and nothing is captured. Parameters live in the
    // coroutine's frame, while captures would be destroyed with the lambda when report returns,
    // before the action has finished.
    auto run = [](QPointer<SoundboardManagementProvider> holder, QCoro::Task<bool> task, QString ok, QString failed,
                  std::optional<EditorReopen> again) -> QCoro::Task<> {
        const bool done = co_await std::move(task);
        if (!holder) co_return;
        // A message left by the action is preferred to the general one, so reaching the sound
        // limit is named as such; the fallback serves for refusals that set no text.
        const QString message = done ? ok : (holder->m_errorMessage.isEmpty() ? failed : holder->m_errorMessage);
        Q_EMIT holder->actionFinished(done, message);
        // The holder is tested again because a slot connected to actionFinished may have deleted
        // it.
        if (!done && again && holder) Q_EMIT holder->editorReopenRequested(again->soundId, again->reupload, again->draft, message);
    };
    spawn(run(QPointer<SoundboardManagementProvider>(this), std::move(action), std::move(success), std::move(fallback), std::move(reopen)),
          "SoundboardManagementProvider.action");
}

void SoundboardManagementProvider::remove(const QString &soundId) {
    report(deleteSound(soundId), QStringLiteral("Звук удалён"), QStringLiteral("Не удалось удалить звук"));
}

namespace {

// Keeps an offset that was not given apart from a chosen 0.0: a missing or null entry gives none.
std::optional<double> resultOffset(const QVariantMap &result) {
    const QVariant value = result.value(QStringLiteral("volumeOffsetDb"));
    return value.isValid() && !value.isNull() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

} // namespace

// The form's values travel along as the draft, so after a failure the editor can be reopened with
// what the user had entered. The empty id goes with a sound that does not exist yet.
void SoundboardManagementProvider::add(const QVariantMap &result) {
    report(uploadSound(result.value("path").toString(), result.value("fileName").toString(), result.value("mimeType").toString(),
                       result.value("name").toString(), result.value("emoji").toString(), resultOffset(result)),
           QStringLiteral("Звук отправлен на обработку"), QStringLiteral("Не удалось сохранить звук"), EditorReopen{QString(), false, result});
}

// No reopen data is passed, so a failed edit ends with actionFinished alone.
void SoundboardManagementProvider::edit(const QString &soundId, const QVariantMap &result) {
    report(updateSound(soundId, result.value("name").toString(), result.value("emoji").toString(), resultOffset(result)),
           QStringLiteral("Звук обновлён"), QStringLiteral("Не удалось обновить звук"));
}

// The failed sound's id and the reupload mark go back with the draft, so a second attempt from the
// reopened editor can again name the sound it replaces.
void SoundboardManagementProvider::replace(const QString &failedSoundId, const QVariantMap &result) {
    report(replaceFailedSound(failedSoundId, result.value("path").toString(), result.value("fileName").toString(),
                              result.value("mimeType").toString(), result.value("name").toString(), result.value("emoji").toString(),
                              resultOffset(result)),
           QStringLiteral("Звук отправлен на обработку"), QStringLiteral("Не удалось загрузить звук"),
           EditorReopen{failedSoundId, true, result});
}

} // namespace vintorra

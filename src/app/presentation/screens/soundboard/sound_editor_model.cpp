/*
 * Holds the state of the sound editor, both for adding a sound from a file and for editing an
 * existing one. A picked file or a draft goes through useFile, which resets what was known of the
 * previous file and starts a probe; the probe then supplies duration, waveform and selection.
 * Limits are read from the provider's catalog on demand, and the requirement and status texts are
 * derived from them. Submitting validates first, then either emits `prepared` directly in edit
 * mode or has the audio prepared before that.
 */
#include "presentation/screens/soundboard/sound_editor_model.h"

#include "core/utils/task.h"
#include "data/services/soundboard/sound_player_service.h"
#include "data/services/soundboard/soundboard_audio_service.h"
#include "domain/use_cases/soundboard/probe_soundboard_audio_use_case.h"
#include "presentation/providers/soundboard/soundboard_management_provider.h"
#include "presentation/utils/registered.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vintorra {

// The probe and prepare pointers may be null: probeFile and runSubmit return early in that case.
SoundEditorModel::SoundEditorModel(QObject *parent)
    : SoundEditorModel(registeredOrNull<ProbeSoundboardAudioUseCase>(), registeredOrNull<PrepareSoundboardAudioUseCase>(),
                       registeredOrNull<SoundPlayerFactory>(), registeredOrNull<Clock>(), parent) {}

SoundEditorModel::SoundEditorModel(ProbeSoundboardAudioUseCase *probe, PrepareSoundboardAudioUseCase *prepare,
                                   SoundPlayerFactory *players, Clock *clock, QObject *parent)
    : QObject(parent), m_probe(probe), m_prepare(prepare), m_preview(players, clock) {
    // Forwarded so that views bound to this model also refresh while the preview plays.
    connect(&m_preview, &SoundPreview::changed, this, &SoundEditorModel::changed);
}

void SoundEditorModel::setProvider(SoundboardManagementProvider *provider) {
    if (provider == m_provider) return;
    // The old provider must be cut off first, or its changes would keep refreshing an editor that
    // no longer reads from it.
    if (m_provider) disconnect(m_provider, nullptr, this, nullptr);
    m_provider = provider;
    // The limits come from the provider's catalog, so a change there can alter the texts and
    // checks computed here.
    if (m_provider) connect(m_provider, &SoundboardManagementProvider::changed, this, &SoundEditorModel::changed);
    fillFromSound();
    Q_EMIT changed();
}

void SoundEditorModel::setSoundId(const QString &soundId) {
    if (soundId == m_soundId) return;
    m_soundId = soundId;
    fillFromSound();
    Q_EMIT changed();
}

void SoundEditorModel::fillFromSound() {
    // Once, whichever of the sound and the holder the page sets first.
    if (m_filled || m_soundId.isEmpty() || !m_provider) return;
    // The filled flag is set only when the sound is found, so an unsuccessful lookup leaves a
    // later setter free to try again. Once filled, the user's edits are not overwritten.
    if (const auto sound = m_provider->catalog().find(m_soundId)) {
        m_name = sound->name;
        m_emoji = sound->emoji;
        m_volumeOffsetDb = sound->volumeOffsetDb;
        m_filled = true;
    }
}

void SoundEditorModel::setDraft(const QVariantMap &draft) {
    // Setting an equal draft again is ignored, which avoids a new probe and keeps edits made
    // since.
    if (draft == m_draft) return;
    m_draft = draft;
    // The draft wins over the sound's own values, whichever the page sets first.
    m_filled = true;
    m_name = draft.value(QStringLiteral("name")).toString();
    m_emoji = draft.value(QStringLiteral("emoji")).toString();
    const QVariant offset = draft.value(QStringLiteral("volumeOffsetDb"));
    // A draft without an offset leaves the current value alone instead of resetting it to zero.
    if (offset.isValid() && !offset.isNull()) m_volumeOffsetDb = offset.toDouble();
    std::optional<sound_editor::Selection> kept;
    const QVariant start = draft.value(QStringLiteral("trimStartMs"));
    const QVariant end = draft.value(QStringLiteral("trimEndMs"));
    // A selection is restored only when both ends are present; it is fitted to the real length
    // once the probe has finished.
    if (start.isValid() && end.isValid()) kept = sound_editor::Selection{start.toLongLong(), end.toLongLong()};
    // The file the user picked; a draft without one names at least the prepared file.
    if (const QString source = draft.value(QStringLiteral("sourcePath")).toString(); !source.isEmpty())
        useFile(source, draft.value(QStringLiteral("sourceFileName")).toString(), draft.value(QStringLiteral("sourceMimeType")).toString(),
                draft.value(QStringLiteral("sourceSizeBytes")).toLongLong(), kept);
    else if (const QString path = draft.value(QStringLiteral("path")).toString(); !path.isEmpty())
        useFile(path, draft.value(QStringLiteral("fileName")).toString(), draft.value(QStringLiteral("mimeType")).toString(),
                QFileInfo(path).size(), kept);
    // A pick may have cleared the error text, so the initial error is put back with the draft it
    // belongs to.
    if (!m_initialError.isEmpty()) m_errorText = m_initialError;
    Q_EMIT changed();
}

void SoundEditorModel::setInitialError(const QString &error) {
    if (error == m_initialError) return;
    m_initialError = error;
    m_errorText = error;
    Q_EMIT changed();
}

void SoundEditorModel::setReupload(bool reupload) {
    if (reupload == m_reupload) return;
    m_reupload = reupload;
    Q_EMIT changed();
}

QString SoundEditorModel::title() const {
    if (editMode()) return QStringLiteral("Редактировать звук");
    return m_reupload ? QStringLiteral("Загрузить заново") : QStringLiteral("Добавить звук");
}

bool SoundEditorModel::hasVolumeRange() const {
    const auto l = limits();
    // Both bounds are required. With one missing, the range counts as absent: both bounds read as
    // 0 and the offset is left out of the result.
    return l && l->volumeOffsetDbMin && l->volumeOffsetDbMax;
}

double SoundEditorModel::volumeMin() const { return hasVolumeRange() ? *limits()->volumeOffsetDbMin : 0.0; }
// The upper bound never falls below the lower one, because std::clamp in volumeLabel requires
// ordered bounds. A minimum of -5 with a maximum of -10 gives -5 for both.
double SoundEditorModel::volumeMax() const { return hasVolumeRange() ? std::max(volumeMin(), *limits()->volumeOffsetDbMax) : 0.0; }

void SoundEditorModel::setVolumeOffsetDb(double offsetDb) {
    if (offsetDb == m_volumeOffsetDb) return;
    m_volumeOffsetDb = offsetDb;
    // A preview that plays follows the slider at once.
    if (m_preview.isPlaying()) m_preview.setVolumePercent(previewVolumePercent());
    Q_EMIT changed();
}

QString SoundEditorModel::volumeLabel() const {
    // Only the shown text is clamped, not the stored offset. Without a range both bounds are 0, so
    // the label reads "0.0 dB".
    return QString::number(std::clamp(m_volumeOffsetDb, volumeMin(), volumeMax()), 'f', 1) + QStringLiteral(" dB");
}

double SoundEditorModel::previewVolumePercent() const {
    // Without a volume range the offset is ignored and the preview plays at 100 percent.
    return hasVolumeRange() ? soundboardVolumePercent(1.0, m_volumeOffsetDb) : 100.0;
}

QString SoundEditorModel::trimAccessibleName() const {
    QString text = QStringLiteral("Редактор обрезки звука");
    if (previewing())
        text += QStringLiteral(", идёт прослушивание, прошло ") + sound_editor::formatDuration(m_preview.positionMs()) +
                QStringLiteral(" из ") + sound_editor::formatDuration(std::max<qint64>(0, selectionEnd() - selectionStart()));
    return text;
}

void SoundEditorModel::togglePreview() {
    if (!hasFile()) return;
    // The same action stops a running preview, so a second press does not start another one.
    if (m_preview.isPlaying()) return m_preview.stop();
    spawn(runPreview(), "SoundEditorModel.preview");
}

QCoro::Task<> SoundEditorModel::runPreview() {
    // The fragment as chosen; without a selection the whole file, as long as the probe said.
    std::optional<qint64> start, end;
    if (m_selection) {
        start = m_selection->startMs;
        end = m_selection->endMs;
    }
    // A selection from 2000 to 5000 gives a length of 3000 ms. An empty or reversed selection
    // falls back to the probed duration, or to 0 while that is unknown.
    const std::optional<qint64> length = m_selection && m_selection->startMs < m_selection->endMs ? m_selection->endMs - m_selection->startMs
                                                                                     : m_durationMs.value_or(0);
    QPointer<SoundEditorModel> self(this);
    bool failed = false;
    try {
        // Path and volume are held in the coroutine's own locals, so choosing another file during
        // playback does not change them under the call.
        const QString path = m_path;
        const double volume = previewVolumePercent();
        co_await m_preview.play(path, start, end, length, volume);
    } catch (...) {
        failed = true;
    }
    // The model may have gone during playback, so the pointer is tested before the signal. A
    // preview failure is only a notice and leaves the chosen file in place.
    if (self && failed) Q_EMIT notice(QStringLiteral("Не удалось прослушать файл. Загрузку это не блокирует."));
}

void SoundEditorModel::setName(const QString &name) {
    if (name == m_name) return;
    m_name = name;
    Q_EMIT changed();
}

void SoundEditorModel::setEmoji(const QString &emoji) {
    if (emoji == m_emoji) return;
    m_emoji = emoji;
    Q_EMIT changed();
}

QVariantList SoundEditorModel::waveform() const {
    QVariantList out;
    for (double value : m_waveform) out.append(value);
    return out;
}

std::optional<SoundboardLimits> SoundEditorModel::limits() const {
    return m_provider ? m_provider->catalog().limits : std::nullopt;
}

qint64 SoundEditorModel::limitMs() const {
    const auto l = limits();
    // Zero stands for no limit, which is why callers test for a value above 0 before comparing.
    return l && l->maxDurationMs ? *l->maxDurationMs : 0;
}

bool SoundEditorModel::overLimit() const {
    // The limit itself is still allowed: with 5000 ms, a fragment of 5000 passes and one of 5001
    // is over.
    return limitMs() > 0 && selectionEnd() - selectionStart() > limitMs();
}

QString SoundEditorModel::trimStatus() const {
    // Clamped at 0 so that a reversed selection does not show a negative length.
    const qint64 length = std::max<qint64>(0, selectionEnd() - selectionStart());
    // Shows the excess, not the length: 7000 ms against a limit of 5000 reports 2000 ms too many.
    if (overLimit()) return QStringLiteral("Фрагмент длиннее лимита на ") + sound_editor::formatSeconds(length - limitMs());
    QString text = QStringLiteral("Фрагмент: ") + sound_editor::formatSeconds(length);
    if (limitMs() > 0) text += QStringLiteral(" из ") + sound_editor::formatSeconds(limitMs());
    return text;
}

bool SoundEditorModel::needsProcessing() const {
    // Trimming can only be judged once the duration and a selection are known; until then the file
    // counts as unchanged.
    if (editMode() || !m_durationMs || !m_selection) return false;
    const SoundboardTrimRange range{std::chrono::milliseconds(m_selection->startMs), std::chrono::milliseconds(m_selection->endMs)};
    // A selection that covers the whole file needs no processing, so the file's own type is kept
    // in the checks.
    return range.differsFromFull(std::chrono::milliseconds(*m_durationMs));
}

sound_editor::CheckInput SoundEditorModel::checkInput() const {
    sound_editor::CheckInput input;
    input.limits = limits();
    // Left unset without a file, so the checks can tell a missing file from one of size 0.
    if (hasFile()) input.fileSizeBytes = m_sizeBytes;
    input.probedDurationMs = m_durationMs;
    // An empty or reversed selection is not treated as a fragment; the whole probed duration is
    // checked instead.
    if (m_selection && m_selection->startMs < m_selection->endMs) input.selectedDurationMs = m_selection->endMs - m_selection->startMs;
    else input.selectedDurationMs = m_durationMs;
    input.needsProcessing = needsProcessing();
    // A fragment that needs trimming is checked as audio/mp4, not as the type of the picked file.
    // A WAV file trimmed to its first half is thus judged by the MP4 type.
    if (input.needsProcessing) input.mimeType = QStringLiteral("audio/mp4");
    else if (hasFile()) input.mimeType = m_mimeType;
    return input;
}

QVariantList SoundEditorModel::requirements() const {
    QVariantList out;
    // Editing an existing sound involves no file requirements, so the list stays empty.
    if (editMode()) return out;
    for (const sound_editor::RequirementItem &item : sound_editor::requirementItems(checkInput()))
        out.append(QVariantMap{{"id", item.id}, {"text", item.text}, {"failing", item.failing}});
    return out;
}

QString SoundEditorModel::validationMessage() const {
    // Without a file there is nothing to validate yet; submit reports the missing file itself,
    // after this check.
    if (editMode() || !hasFile()) return {};
    return sound_editor::localValidationMessage(checkInput()).value_or(QString());
}

void SoundEditorModel::pickFile(const QString &pathOrUrl) {
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    if (path.isEmpty()) {
        Q_EMIT notice(QStringLiteral("Не удалось открыть выбранный файл"));
        return;
    }
    const QFileInfo file(path);
    // Cleared here and not in useFile, because setDraft also calls useFile and has to keep the
    // error shown with the draft.
    m_errorText.clear();
    // A newly picked file starts without a kept selection, since the old range belonged to other
    // audio.
    useFile(path, file.fileName(), sound_editor::mimeTypeForPickedFile(file.fileName()), file.size(), std::nullopt);
}

void SoundEditorModel::useFile(const QString &path, const QString &fileName, const QString &mimeType, qint64 sizeBytes,
                               std::optional<sound_editor::Selection> kept) {
    m_path = path;
    m_fileName = fileName;
    m_mimeType = mimeType;
    m_sizeBytes = sizeBytes;
    // Everything measured from the previous file is dropped before the new probe starts, so its
    // duration or waveform is not shown for this one.
    m_durationMs.reset();
    m_waveform.clear();
    m_selection = kept;
    m_probeFailed = false;
    // Stops playback of the previous file, which would otherwise go on beside the new name.
    m_preview.stop();
    Q_EMIT changed();
    spawn(probeFile(path), "SoundEditorModel.probe");
}

QCoro::Task<> SoundEditorModel::probeFile(QString path) {
    if (!m_probe) co_return;
    // Numbers the probes so that late answers can be recognised. If probe 1 ends after probe 2 has
    // started, it finds the counter at 2 and is discarded, leaving the busy flag for probe 2 to
    // clear.
    const quint64 generation = ++m_probeGeneration;
    m_probing = true;
    m_probeFailed = false;
    Q_EMIT changed();
    QPointer<SoundEditorModel> self(this);
    const Result<SoundboardAudioInfo> result = co_await m_probe->execute(path);
    // Only the newest probe of the file still chosen applies.
    if (!self || generation != m_probeGeneration || path != m_path) co_return;
    m_probing = false;
    if (result.isFailure()) {
        m_durationMs.reset();
        m_waveform.clear();
        // The selection goes too, because without a duration its ends cannot be checked against
        // the file.
        m_selection.reset();
        m_probeFailed = true;
    } else {
        m_durationMs = result.value().duration.count();
        m_waveform = result.value().waveform;
        const auto l = limits();
        // The selection kept from a draft is passed in along with the measured duration and the
        // limit, so the range is settled only after the real length is known.
        m_selection = sound_editor::ensureTrimRange(*m_durationMs, l ? l->maxDurationMs : std::nullopt, m_selection);
    }
    Q_EMIT changed();
}

void SoundEditorModel::moveSelection(double startMs, double endMs) {
    const auto l = limits();
    // The view sends fractional positions, which are rounded to whole milliseconds: 2499.6 becomes
    // 2500. The previous selection is passed along with the new ends, the duration and the limit.
    m_selection = sound_editor::coerceTrimRange({qRound64(startMs), qRound64(endMs)}, durationMs(),
                                                l ? l->maxDurationMs : std::nullopt, m_selection);
    // A running preview still plays the old fragment, so it is stopped when the range moves.
    m_preview.stop();
    Q_EMIT changed();
}

void SoundEditorModel::submit() {
    if (m_submitting) return;  // the page closes once
    // The checks run in order and only the first failing one is reported, so the user gets one
    // message per attempt.
    if (m_name.trimmed().isEmpty()) return Q_EMIT notice(QStringLiteral("Введите название"));
    if (m_emoji.trimmed().isEmpty()) return Q_EMIT notice(QStringLiteral("Введите эмодзи"));
    if (const QString message = validationMessage(); !message.isEmpty()) return Q_EMIT notice(message);
    if (editMode()) {
        // An edit needs no audio work, so its result goes out at once and carries only the texts
        // and, where a range exists, the offset.
        QVariantMap result{{"name", m_name.trimmed()}, {"emoji", m_emoji.trimmed()}};
        if (hasVolumeRange()) result.insert(QStringLiteral("volumeOffsetDb"), m_volumeOffsetDb);
        Q_EMIT prepared(result);
        return;
    }
    // Tested after validation, which returns an empty message when no file is chosen.
    if (!hasFile()) return Q_EMIT notice(QStringLiteral("Выберите файл"));
    spawn(runSubmit(), "SoundEditorModel.submit");
}

QCoro::Task<> SoundEditorModel::runSubmit() {
    if (!m_prepare) co_return;
    // Set before the await, so further calls to submit return early until the result is in.
    m_submitting = true;
    // Lets the view tell a submit that trims from one that passes the file on whole.
    m_trimming = needsProcessing();
    m_errorText.clear();
    Q_EMIT changed();
    SoundboardAudioSource source{m_path, m_fileName, m_sizeBytes, m_mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : m_mimeType,
                                 std::chrono::milliseconds(m_durationMs.value_or(0)), std::nullopt};
    // The range is filled only when it differs from the full file; otherwise it stays empty and
    // the whole file is handed over. needsProcessing also guarantees that the selection
    // dereferenced here exists.
    if (needsProcessing())
        source.range = SoundboardTrimRange{std::chrono::milliseconds(m_selection->startMs), std::chrono::milliseconds(m_selection->endMs)};
    QPointer<SoundEditorModel> self(this);
    const Result<PreparedSoundboardAudio> result = co_await m_prepare->execute(source);
    if (!self) co_return;
    // Both flags are cleared before the outcome is examined, so after an error the user can
    // correct the input and submit again.
    m_trimming = false;
    m_submitting = false;
    if (result.isFailure()) {
        m_errorText = result.error().message();
        Q_EMIT changed();
        co_return;
    }
    const PreparedSoundboardAudio &file = result.value();
    const auto l = limits();
    // The earlier validation saw the size of the picked file; the prepared one can differ, so its
    // own size is compared with the limit. A size equal to the limit passes.
    if (l && l->maxFileSizeBytes && file.sizeBytes > *l->maxFileSizeBytes) {
        m_errorText = QStringLiteral("Готовый звук больше допустимого размера");
        Q_EMIT changed();
        co_return;
    }
    Q_EMIT changed();
    // The source fields travel with the prepared file under the same keys that setDraft reads, so
    // this map can reopen the editor on the original file with its selection, not on the trimmed
    // result.
    QVariantMap prepared{{"path", file.path},
                         {"fileName", file.fileName},
                         {"mimeType", file.mimeType},
                         {"name", m_name.trimmed()},
                         {"emoji", m_emoji.trimmed()},
                         {"sourcePath", m_path},
                         {"sourceFileName", m_fileName},
                         {"sourceMimeType", m_mimeType},
                         {"sourceSizeBytes", m_sizeBytes}};
    if (m_selection) {
        prepared.insert(QStringLiteral("trimStartMs"), m_selection->startMs);
        prepared.insert(QStringLiteral("trimEndMs"), m_selection->endMs);
    }
    if (hasVolumeRange()) prepared.insert(QStringLiteral("volumeOffsetDb"), m_volumeOffsetDb);
    // The local map has the same name as the signal, so `this->` is needed to reach the signal.
    Q_EMIT this->prepared(prepared);
}

} // namespace vintorra

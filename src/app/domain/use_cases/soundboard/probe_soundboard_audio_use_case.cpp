/*
 * Checks a picked audio file before the processing repository works on it: one class probes it for
 * the editor, the other prepares the file for upload. Rejected input returns a ValidationException
 * before the repository is called.
 */
#include "domain/use_cases/soundboard/probe_soundboard_audio_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QFileInfo>

namespace vintorra {

QCoro::Task<Result<SoundboardAudioInfo>> ProbeSoundboardAudioUseCase::execute(QString path) {
    if (path.trimmed().isEmpty()) co_return Result<SoundboardAudioInfo>::failure(ValidationException(QStringLiteral("Путь к файлу обязателен")));
    const QFileInfo file(path);
    // A missing path or a folder is not rejected here but left to the repository. A file of
    // exactly the ceiling's size still passes.
    if (file.isFile() && file.size() > kSourceSizeCeiling)
        co_return Result<SoundboardAudioInfo>::failure(ValidationException(QStringLiteral("Исходный файл слишком большой")));
    co_return co_await guardResult<SoundboardAudioInfo>(QStringLiteral("Unexpected error probing sound: "),
                                                        [&] { return m_repository.probeAudio(path, kWaveformPoints); });
}

QCoro::Task<Result<PreparedSoundboardAudio>> PrepareSoundboardAudioUseCase::execute(SoundboardAudioSource source) {
    using Out = Result<PreparedSoundboardAudio>;
    if (source.path.trimmed().isEmpty()) co_return Out::failure(ValidationException(QStringLiteral("Путь к файлу обязателен")));
    if (source.fileName.trimmed().isEmpty()) co_return Out::failure(ValidationException(QStringLiteral("Имя файла обязательно")));
    if (source.sizeBytes <= 0) co_return Out::failure(ValidationException(QStringLiteral("Файл пустой")));
    if (source.range) {
        const SoundboardTrimRange &range = *source.range;
        // A duration of zero counts as unknown, so the end is then not compared with it.
        const bool beyondEnd = source.duration.count() > 0 && range.end > source.duration;
        // With a duration of 10 s, a range of 2 to 10 s passes, while 2 to 11 s, 3 to 3 s and a
        // negative start fail.
        if (range.start.count() < 0 || range.end <= range.start || beyondEnd)
            co_return Out::failure(ValidationException(QStringLiteral("Некорректный фрагмент аудио")));
    }
    co_return co_await guardResult<PreparedSoundboardAudio>(QStringLiteral("Unexpected error preparing sound: "),
                                                            [&] { return m_repository.prepareAudio(source); });
}

} // namespace vintorra

/*
 * Uploads, updates and deletes a space's sounds. Each execute first checks its input and returns a
 * ValidationException without a request when something is missing, then runs the repository work
 * under guardResult. For an upload that work is run, whose four steps depend on each other: the
 * reservation supplies the address and id for sending and confirming, and the confirmation
 * supplies the file id for the registration.
 */
#include "domain/use_cases/soundboard/manage_soundboard_sound_use_cases.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/repositories/file_repository.h"

namespace vintorra {

namespace {

// The same type has to go to the reservation and to the confirmation, so both read it from here.
const QString kSoundFileType = QStringLiteral("soundboard_sound");

// The name and emoji every sound needs; the first missing one's text.
std::optional<QString> missingSoundText(const QString &name, const QString &emoji) {
    // The name is tested first: when both are blank, the name's message is returned. Text of
    // spaces alone counts as blank.
    if (name.trimmed().isEmpty()) return QStringLiteral("Название звука обязательно");
    if (emoji.trimmed().isEmpty()) return QStringLiteral("Эмодзи обязательна");
    return std::nullopt;
}

} // namespace

QCoro::Task<Result<SoundboardSound>> UploadSoundboardSoundUseCase::execute(Request request, Progress onProgress,
                                                                           StageChanged onStage) {
    using Out = Result<SoundboardSound>;
    if (request.spaceId.trimmed().isEmpty()) co_return Out::failure(ValidationException(QStringLiteral("space_id обязателен")));
    if (request.fileName.trimmed().isEmpty()) co_return Out::failure(ValidationException(QStringLiteral("Имя файла обязательно")));
    if (!request.file.isReadable()) co_return Out::failure(ValidationException(QStringLiteral("Не удалось прочитать выбранный файл")));
    if (request.file.size() <= 0) co_return Out::failure(ValidationException(QStringLiteral("Файл пустой")));
    // The ceiling is a fallback, not a second limit: a larger limit in the request replaces it.
    // With none, a file of exactly 104857600 bytes passes and one byte more fails.
    if (request.file.size() > request.maxFileSizeBytes.value_or(kSoundFileCeiling))
        co_return Out::failure(ValidationException(QStringLiteral("Размер файла слишком большой.")));
    if (const auto missing = missingSoundText(request.name, request.emoji)) co_return Out::failure(ValidationException(*missing));
    // The request is moved away here, so the checks that read it have to come before this call.
    co_return co_await guardResult<SoundboardSound>(QStringLiteral("Unexpected error uploading sound: "), [&] {
        return run(std::move(request), std::move(onProgress), std::move(onStage));
    });
}

QCoro::Task<SoundboardSound> UploadSoundboardSoundUseCase::run(Request request, Progress onProgress, StageChanged onStage) {
    // The callback may be empty, and calling an empty std::function throws, which would end the
    // upload.
    const auto stage = [&onStage](SoundboardUploadStage s) {
        if (onStage) onStage(s);
    };
    // A stage is announced before its work starts, so after a failure the last one reported is the
    // step that failed.
    stage(SoundboardUploadStage::reserving);
    // Read once so that the reservation and the confirmation state the same size.
    const qint64 size = request.file.size();
    const UploadUrlResult reserved =
        co_await m_files.getUploadUrl(request.fileName, size, kSoundFileType, request.contentType, request.spaceId);
    stage(SoundboardUploadStage::uploading);
    co_await m_files.uploadFileToUrlWithProgress(reserved.uploadUrl, request.file, request.contentType, onProgress);
    stage(SoundboardUploadStage::confirming);
    // The registration below uses the id returned by this call, not the reserved one.
    const QString fileId =
        co_await m_files.confirmUpload(reserved.fileId, request.fileName, size, request.contentType, kSoundFileType, request.spaceId);
    stage(SoundboardUploadStage::registering);
    // The checks in execute only tested trimmed copies, so the stored name and emoji are trimmed
    // here.
    co_return co_await m_sounds.registerSound(request.spaceId, fileId, request.name.trimmed(), request.emoji.trimmed(),
                                              request.volumeOffsetDb);
}

// Changes the name, emoji and volume offset only; the sound's file is not touched. The name and
// emoji are both required even when just one of them changes.
QCoro::Task<Result<SoundboardSound>> UpdateSoundboardSoundUseCase::execute(QString spaceId, QString soundId, QString name,
                                                                           QString emoji, std::optional<double> volumeOffsetDb) {
    using Out = Result<SoundboardSound>;
    if (spaceId.trimmed().isEmpty()) co_return Out::failure(ValidationException(QStringLiteral("space_id обязателен")));
    if (soundId.trimmed().isEmpty()) co_return Out::failure(ValidationException(QStringLiteral("sound_id обязателен")));
    if (const auto missing = missingSoundText(name, emoji)) co_return Out::failure(ValidationException(*missing));
    co_return co_await guardResult<SoundboardSound>(QStringLiteral("Unexpected error updating sound: "), [&] {
        // An absent volume offset is handed on as absent, not replaced with zero.
        return m_sounds.updateSound(spaceId, soundId, name.trimmed(), emoji.trimmed(), volumeOffsetDb);
    });
}

QCoro::Task<Result<QString>> DeleteSoundboardSoundUseCase::execute(QString spaceId, QString soundId) {
    if (spaceId.trimmed().isEmpty()) co_return Result<QString>::failure(ValidationException(QStringLiteral("space_id обязателен")));
    if (soundId.trimmed().isEmpty()) co_return Result<QString>::failure(ValidationException(QStringLiteral("sound_id обязателен")));
    // Both ids are passed as given; trimming served only to detect blank ones.
    co_return co_await guardResult<QString>(QStringLiteral("Unexpected error deleting sound: "),
                                            [&] { return m_sounds.deleteSound(spaceId, soundId); });
}

} // namespace vintorra

#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/upload_source.h"
#include "domain/repositories/soundboard_repository.h"

#include <functional>

namespace vintorra {

class FileRepository;

enum class SoundboardUploadStage { reserving, uploading, confirming, registering };

// A space's own sound: the file goes up as "soundboard_sound" through the file repository's three
// steps (reserve, send, confirm), then the confirmed file is registered as a sound. Made directly,
// not through the chat upload queue, so an unconfirmed sound is never confirmed again after a
// reconnection.
class UploadSoundboardSoundUseCase {
public:
    // Without a limit from the service a sound file may still not be larger than this.
    static constexpr qint64 kSoundFileCeiling = 100LL * 1024 * 1024;

    struct Request {
        QString spaceId;
        QString name;
        QString emoji;
        UploadSource file;  // read slice by slice while it goes out, never whole
        QString fileName;
        QString contentType;
        double volumeOffsetDb = 0.0;
        std::optional<qint64> maxFileSizeBytes;  // the service's limit, when it gives one
    };
    using Progress = std::function<void(double)>;
    using StageChanged = std::function<void(SoundboardUploadStage)>;

    UploadSoundboardSoundUseCase(FileRepository &files, SoundboardRepository &sounds) : m_files(files), m_sounds(sounds) {}
    QCoro::Task<Result<SoundboardSound>> execute(Request request, Progress onProgress, StageChanged onStage);

private:
    QCoro::Task<SoundboardSound> run(Request request, Progress onProgress, StageChanged onStage);

    FileRepository &m_files;
    SoundboardRepository &m_sounds;
};

class UpdateSoundboardSoundUseCase {
public:
    explicit UpdateSoundboardSoundUseCase(SoundboardRepository &sounds) : m_sounds(sounds) {}
    QCoro::Task<Result<SoundboardSound>> execute(QString spaceId, QString soundId, QString name, QString emoji,
                                                 std::optional<double> volumeOffsetDb);

private:
    SoundboardRepository &m_sounds;
};

class DeleteSoundboardSoundUseCase {
public:
    explicit DeleteSoundboardSoundUseCase(SoundboardRepository &sounds) : m_sounds(sounds) {}
    // The deleted sound's id.
    QCoro::Task<Result<QString>> execute(QString spaceId, QString soundId);

private:
    SoundboardRepository &m_sounds;
};

} // namespace vintorra

#pragma once

#include "domain/entities/soundboard_catalog.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The "voice.soundboard." commands. Implementations throw SoundboardException for a refusal the
// service names with a code, and other kinds of ApiException for the rest. An id given as none or
// "" is left out of the request.
class SoundboardRepository {
public:
    virtual ~SoundboardRepository() = default;

    virtual QCoro::Task<SoundboardCatalog> listCatalog(std::optional<QString> roomId, std::optional<QString> spaceId) = 0;
    virtual QCoro::Task<SoundboardPlayback> playSound(QString roomId, QString soundId, std::optional<QString> spaceId) = 0;
    virtual QCoro::Task<> stopPlayback(QString roomId, std::optional<QString> spaceId) = 0;
    virtual QCoro::Task<SoundboardSound> registerSound(QString spaceId, QString mediaFileId, QString name, QString emoji,
                                                       double volumeOffsetDb) = 0;
    virtual QCoro::Task<SoundboardSound> updateSound(QString spaceId, QString soundId, QString name, QString emoji,
                                                     std::optional<double> volumeOffsetDb) = 0;
    // The deleted id as the service confirms it (the requested one when the reply has none).
    virtual QCoro::Task<QString> deleteSound(QString spaceId, QString soundId) = 0;
};

} // namespace vintorra

#pragma once

#include "core/utils/patch.h"
#include "domain/entities/voice_runtime_preview.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// The live voice state of one conversation ("voice_runtime" of a conversation record).
struct VoiceRuntime {
    bool active = false;
    std::optional<QString> roomId;
    qint64 participantsCount = 0;
    qint64 speakersCount = 0;
    qint64 screenSharesCount = 0;
    QList<VoiceRuntimePreview> preview;
    QString profile = QStringLiteral("conference");
    // The snapshot time of the sync that produced this runtime (UTC); never in JSON.
    std::optional<QDateTime> syncedAt;

    static VoiceRuntime fromJson(const QJsonObject &json);
    // "room_id" only when present; the sync time is not written.
    QJsonObject toJson() const;
    // The counts, preview and profile stay.
    VoiceRuntime copyWith(std::optional<bool> active = std::nullopt, Patch<QString> roomId = {},
                          Patch<QDateTime> syncedAt = {}) const;

    bool operator==(const VoiceRuntime &other) const = default;
};

} // namespace vintorra

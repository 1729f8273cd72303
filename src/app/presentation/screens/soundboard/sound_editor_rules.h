#pragma once

#include "domain/entities/soundboard_catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

// The sound editor's checks of a picked file and fragment against the space's limits, and the
// rules that keep the trim selection within them. Pure functions, so the editor's model stays a
// thin holder of state.
namespace sound_editor {

// What the checks see of the editor's state.
struct CheckInput {
    std::optional<SoundboardLimits> limits;
    std::optional<qint64> fileSizeBytes;
    std::optional<qint64> probedDurationMs;
    std::optional<qint64> selectedDurationMs;
    bool needsProcessing = false;      // the fragment will be cut out of the file
    std::optional<QString> mimeType;   // "audio/mp4" when cut out, else the picked file's
};

struct RequirementItem {
    QString id;
    QString text;
    bool failing = false;
    bool operator==(const RequirementItem &) const = default;
};

bool mimeAllowed(const QStringList &allowed, const QString &type);
// The first failing check as one sentence; none when everything passes or there are no limits.
std::optional<QString> localValidationMessage(const CheckInput &input);
// Every limit the service gives, with whether the current choice breaks it.
QList<RequirementItem> requirementItems(const CheckInput &input);

QString formatNumber(double value);
QString formatSeconds(qint64 ms);
QString formatBytes(qint64 bytes);
QStringList formatMimeTypes(const QStringList &types);
// "m:ss.t", tenths cut, not rounded.
QString formatDuration(qint64 ms);

// The shortest fragment a handle may leave (shorter files keep all of themselves).
inline constexpr qint64 kMinFragmentMs = 300;

struct Selection {
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const Selection &) const = default;
};

// The first selection after a probe, or a draft's re-checked; none for a file without length.
std::optional<Selection> ensureTrimRange(qint64 durationMs, std::optional<qint64> maxDurationMs,
                                         std::optional<Selection> current);
// A handle move: the moved handle goes where the user put it (within the file), the other one is
// pushed or pulled to keep the fragment between the minimum and the limit.
Selection coerceTrimRange(Selection requested, qint64 durationMs, std::optional<qint64> maxDurationMs,
                          std::optional<Selection> current);
// Slider steps: one per 100 ms, between 1 and 200.
int trimDivisions(qint64 durationMs);

// The content type of a picked file by its extension ("application/octet-stream" when unknown).
QString mimeTypeForPickedFile(const QString &fileName);

} // namespace sound_editor
} // namespace vintorra

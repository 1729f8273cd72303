/*
 * Checks a picked sound file and its chosen fragment against optional limits, words the outcome
 * for the user, and computes the trim range. The single message and the requirement rows are built
 * from the same CheckInput through the same two helpers, so a condition changed in one has to
 * change in the other to keep them in agreement. The trim functions work on plain millisecond
 * values, and the caller passes the previous selection back in because nothing is stored here.
 * Sizes stay in bytes and times in milliseconds until the format functions turn them into text.
 */
#include "presentation/screens/soundboard/sound_editor_rules.h"

#include "core/utils/mime_types.h"

#include <algorithm>
#include <cmath>

namespace vintorra::sound_editor {

namespace {

// Types the service treats as one container.
QStringList mimeEquivalents(const QString &type) {
    // Expects a lower-case type. The lookup goes one step only, so each group is spelled out from
    // every member's side.
    if (type == QLatin1String("audio/mpeg")) return {QStringLiteral("audio/mp3")};
    if (type == QLatin1String("audio/mp3")) return {QStringLiteral("audio/mpeg")};
    if (type == QLatin1String("audio/mp4")) return {QStringLiteral("audio/m4a"), QStringLiteral("audio/aac")};
    if (type == QLatin1String("audio/m4a")) return {QStringLiteral("audio/mp4"), QStringLiteral("audio/aac")};
    if (type == QLatin1String("audio/aac")) return {QStringLiteral("audio/mp4"), QStringLiteral("audio/m4a")};
    return {};
}

// A missing value or a missing limit passes, and so does a value equal to the limit. Serves byte
// sizes as well as durations.
bool longer(const std::optional<qint64> &value, const std::optional<qint64> &limit) {
    return value && limit && *value > *limit;
}

// An empty list means no restriction on formats, and an unknown type is not rejected.
bool mimeRejected(const CheckInput &input) {
    return input.limits && !input.limits->allowedMimeTypes.isEmpty() && input.mimeType &&
           !mimeAllowed(input.limits->allowedMimeTypes, *input.mimeType);
}

} // namespace

bool mimeAllowed(const QStringList &allowed, const QString &type) {
    QStringList lower;
    for (const QString &entry : allowed) lower.append(entry.toLower());
    const QString tested = type.toLower();
    if (lower.contains(tested)) return true;
    const QStringList equivalents = mimeEquivalents(tested);
    return std::any_of(equivalents.cbegin(), equivalents.cend(), [&lower](const QString &e) { return lower.contains(e); });
}

// The order of the checks decides which message wins when several limits are broken.
std::optional<QString> localValidationMessage(const CheckInput &input) {
    if (!input.limits) return std::nullopt;
    const SoundboardLimits &limits = *input.limits;
    if (mimeRejected(input))
        return input.needsProcessing ? QStringLiteral("Формат M4A после обрезки пока не поддерживается")
                                     : QStringLiteral("Формат не поддерживается сервером");
    if (longer(input.fileSizeBytes, limits.sourceMaxFileSizeBytes)) return QStringLiteral("Исходный файл слишком большой");
    if (!input.needsProcessing && longer(input.probedDurationMs, limits.sourceMaxDurationMs))
        return QStringLiteral("Исходный файл слишком длинный");
    if (longer(input.selectedDurationMs, limits.maxDurationMs)) return QStringLiteral("Аудиофайл слишком длинный");
    // The picked file's size counts as the final size only when the file is sent uncut; a fragment
    // still to be cut has no known size here.
    if (!input.needsProcessing && longer(input.fileSizeBytes, limits.maxFileSizeBytes))
        return QStringLiteral("Готовый звук больше допустимого размера");
    return std::nullopt;
}

QList<RequirementItem> requirementItems(const CheckInput &input) {
    QList<RequirementItem> items;
    if (!input.limits) return items;
    const SoundboardLimits &limits = *input.limits;
    if (limits.sourceMaxFileSizeBytes)
        items.append({QStringLiteral("file_size"), QStringLiteral("Файл для выбора: до ") + formatBytes(*limits.sourceMaxFileSizeBytes),
                      longer(input.fileSizeBytes, limits.sourceMaxFileSizeBytes)});
    // The wording names the finished sound only when a separate source limit is listed too, so the
    // two size rows can be told apart.
    if (limits.maxFileSizeBytes)
        items.append({QStringLiteral("final_file_size"),
                      (limits.sourceMaxFileSizeBytes ? QStringLiteral("Готовый звук: до ") : QStringLiteral("Файл: до ")) +
                          formatBytes(*limits.maxFileSizeBytes),
                      !input.needsProcessing && longer(input.fileSizeBytes, limits.maxFileSizeBytes)});
    if (limits.sourceMaxDurationMs)
        items.append({QStringLiteral("source_duration"), QStringLiteral("Исходник: до ") + formatSeconds(*limits.sourceMaxDurationMs),
                      !input.needsProcessing && longer(input.probedDurationMs, limits.sourceMaxDurationMs)});
    if (limits.maxDurationMs)
        items.append({QStringLiteral("fragment_duration"), QStringLiteral("Фрагмент: до ") + formatSeconds(*limits.maxDurationMs),
                      longer(input.selectedDurationMs, limits.maxDurationMs)});
    // No row appears when the list is empty or holds only types without a label.
    const QStringList labels = formatMimeTypes(limits.allowedMimeTypes);
    if (!labels.isEmpty())
        items.append({QStringLiteral("mime_types"), QStringLiteral("Форматы: ") + labels.join(QStringLiteral(", ")), mimeRejected(input)});
    return items;
}

QString formatNumber(double value) {
    // Wholeness is tested before rounding: 2.0 gives "2", 1.5 gives "1.5", but 1.96 gives "2.0".
    if (value == std::floor(value)) return QString::number(qint64(value));
    return QString::number(value, 'f', 1);
}

QString formatSeconds(qint64 ms) { return formatNumber(double(ms) / 1000.0) + QStringLiteral(" с"); }

QString formatBytes(qint64 bytes) {
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes >= mebibyte) return formatNumber(double(bytes) / double(mebibyte)) + QStringLiteral(" МБ");
    // Rounds up to whole kibibytes with a floor of 1, so 1025 bytes show as 2 and an empty file as
    // 1.
    return QString::number(std::max<qint64>(1, (bytes + 1023) / 1024)) + QStringLiteral(" КБ");
}

QStringList formatMimeTypes(const QStringList &types) {
    QStringList labels;
    for (const QString &type : types) {
        const QString lower = type.toLower();
        QString label;
        if (lower == QLatin1String("audio/mpeg") || lower == QLatin1String("audio/mp3")) label = QStringLiteral("MP3");
        else if (lower == QLatin1String("audio/ogg")) label = QStringLiteral("OGG");
        else if (lower == QLatin1String("audio/opus")) label = QStringLiteral("Opus");
        else if (lower == QLatin1String("audio/mp4") || lower == QLatin1String("audio/m4a")) label = QStringLiteral("M4A");
        else if (lower == QLatin1String("audio/aac")) label = QStringLiteral("AAC");
        // Types without a label are dropped, and synonyms collapse into the first one met:
        // audio/mpeg and audio/mp3 give one "MP3".
        if (!label.isEmpty() && !labels.contains(label)) labels.append(label);
    }
    return labels;
}

// Negative input counts as zero. For example, 83456 ms splits into 1 minute, 23 seconds and 4
// tenths: "1:23.4".
QString formatDuration(qint64 ms) {
    const qint64 whole = std::max<qint64>(0, ms);
    const qint64 minutes = whole / 60000;
    const qint64 seconds = (whole / 1000) % 60;
    const qint64 tenths = (whole % 1000) / 100;
    return QStringLiteral("%1:%2.%3").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0')).arg(tenths);
}

std::optional<Selection> ensureTrimRange(qint64 durationMs, std::optional<qint64> maxDurationMs,
                                         std::optional<Selection> current) {
    if (durationMs <= 0) return std::nullopt;
    // The first selection starts at zero and is cut to the limit: 12000 ms with a limit of 5000
    // gives 0 to 5000.
    if (!current) return Selection{0, maxDurationMs && *maxDurationMs < durationMs ? *maxDurationMs : durationMs};
    // Passing the selection as both request and current makes an unclamped start count as unmoved,
    // so an overlong fragment loses its beginning: 1000 to 9000 with a limit of 5000 becomes 4000
    // to 9000.
    return coerceTrimRange(*current, durationMs, maxDurationMs, current);
}

Selection coerceTrimRange(Selection requested, qint64 durationMs, std::optional<qint64> maxDurationMs,
                          std::optional<Selection> current) {
    const qint64 total = std::max<qint64>(0, durationMs);
    if (total < 1) return {};
    qint64 start = std::clamp<qint64>(requested.startMs, 0, total);
    qint64 end = std::clamp<qint64>(requested.endMs, 0, total);
    // The end handle moved when the start stayed where it was.
    const bool endMoved = !current || start == current->startMs;
    // Sets the fragment's length by shifting the handle that was not moved, within the file's
    // bounds. With a limit of 5000, dragging the end of 0 to 5000 out to 7000 pulls the start to
    // 2000.
    const auto keepLength = [&](qint64 length) {
        if (endMoved) start = std::max<qint64>(0, end - length);
        else end = std::min(total, start + length);
    };
    // A start dragged past the end gives a negative length and is caught here too: 8000 to 7000 in
    // a 10000 ms file becomes 8000 to 8300. The limit is applied afterwards, so it wins if it is
    // below the minimum.
    const qint64 minimum = std::min(kMinFragmentMs, total);
    if (end - start < minimum) keepLength(minimum);
    if (maxDurationMs && end - start > *maxDurationMs) keepLength(*maxDurationMs);
    return {start, end};
}

// From 20 seconds on the count stays at 200 and the steps grow instead: 30 seconds gives 150 ms
// each.
int trimDivisions(qint64 durationMs) { return int(std::clamp<qint64>(std::max<qint64>(1, durationMs) / 100, 1, 200)); }

// The result is never empty, so a file with an unknown extension still has a type to compare with
// the allowed list.
QString mimeTypeForPickedFile(const QString &fileName) {
    const QString type = mimeTypeFromExtension(fileName);
    return type.isEmpty() ? QStringLiteral("application/octet-stream") : type;
}

} // namespace vintorra::sound_editor

/*
 * Decides whether a trim really cuts anything: a gap of exactly 150 ms still counts as the whole
 * file.
 */
#include "domain/entities/soundboard_audio.h"

namespace vintorra {

bool SoundboardTrimRange::differsFromFull(std::chrono::microseconds fullDuration) const {
    constexpr std::chrono::microseconds tolerance = std::chrono::milliseconds(150);
    // The gap is taken as larger minus smaller, so an end past the file's length counts like one
    // before it.
    const std::chrono::microseconds endGap = end > fullDuration ? end - fullDuration : fullDuration - end;
    return start > tolerance || endGap > tolerance;
}

} // namespace vintorra

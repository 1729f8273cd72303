#pragma once

#include "presentation/providers/soundboard/soundboard_call_binding.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace vintorra {

class ConversationsProvider;
class RtcProvider;
class SoundboardProvider;
class SpaceTagsProvider;
class SpacesProvider;

// Keeps the soundboard on the user's call without either knowing the other: at every change of the
// call, the voice channels, the selected space or the user's permissions it works out the binding
// and the call's audio output, and hands them over once the current round of events has run, so a
// burst of changes gives one ordered hand-over with the newest values. The output always goes
// before the attach it belongs to; an attach is repeated only when the binding changed, a detach
// only once per call.
class RtcSoundboardBinder : public QObject {
    Q_OBJECT
public:
    struct Sources {
        RtcProvider &calls;
        SoundboardProvider &soundboard;
        // Absent sources count as none: no voice channels, no selected space, no permission.
        ConversationsProvider *conversations = nullptr;
        SpacesProvider *spaces = nullptr;
        SpaceTagsProvider *permissions = nullptr;
    };

    explicit RtcSoundboardBinder(Sources sources, QObject *parent = nullptr);

    // Works the binding out again and schedules its hand-over.
    void refresh();

private:
    void apply();

    Sources m_sources;
    std::optional<SoundboardBinding> m_lastBinding;
    std::optional<SoundboardRoute> m_lastRoute;
    std::optional<SoundboardBinding> m_pendingBinding;
    std::optional<SoundboardRoute> m_pendingRoute;
    bool m_applyScheduled = false;
};

} // namespace vintorra

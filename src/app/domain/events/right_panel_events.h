#pragma once

#include "core/events/app_event.h"

namespace vintorra {

// The contents that can occupy the right-hand side of the main screen; at most one is open.
enum class RightPanelType { thread, memberProfile, conversationInfo };

inline QString rightPanelTypeName(RightPanelType type) {
    switch (type) {
    case RightPanelType::thread: return QStringLiteral("thread");
    case RightPanelType::memberProfile: return QStringLiteral("memberProfile");
    case RightPanelType::conversationInfo: return QStringLiteral("conversationInfo");
    }
    return QString();
}

// A right-hand panel opened; the holders of the other kinds close theirs.
class RightPanelOpenedEvent : public AppEvent {
    VINTORRA_APP_EVENT(RightPanelOpenedEvent)
public:
    explicit RightPanelOpenedEvent(RightPanelType type) : type(type) {}
    const RightPanelType type;

    QString toString() const override {
        return describe({{"type", QStringLiteral("RightPanelType.") + rightPanelTypeName(type)}});
    }
};

} // namespace vintorra

#pragma once

// The whole event catalogue, for code that hears many topics.
#include "core/events/auth_events.h"
#include "core/events/call_events.h"
#include "core/events/connection_events.h"
#include "core/events/conversation_events.h"
#include "core/events/integration_events.h"
#include "core/events/notification_events.h"
#include "core/events/presence_events.h"
#include "core/events/right_panel_events.h"
#include "core/events/space_events.h"
#include "core/events/voice_channel_events.h"

#pragma once

// The whole event catalogue, for code that hears many topics.
#include "domain/events/auth_events.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/events/integration_events.h"
#include "domain/events/notification_events.h"
#include "domain/events/presence_events.h"
#include "domain/events/right_panel_events.h"
#include "domain/events/space_events.h"
#include "domain/events/voice_channel_events.h"

/*
 * Declares a factory for each service family and the function that gathers them into one list.
 * Each factory passes ownership to its caller through a unique_ptr to ServiceFamily, so the
 * concrete classes stay out of this header. The order of these declarations has no effect: the
 * integration family is declared after the notify family here, yet standardFamilies puts it first.
 */
#pragma once

#include "service_family.h"

#include <memory>
#include <vector>

namespace vintorra::devservice {

std::unique_ptr<ServiceFamily> makeAuthFamily();
std::unique_ptr<ServiceFamily> makeSessionsFamily();
std::unique_ptr<ServiceFamily> makeSpaceFamily();
std::unique_ptr<ServiceFamily> makeInviteFamily();
std::unique_ptr<ServiceFamily> makeConversationFamily();
std::unique_ptr<ServiceFamily> makeMessageFamily();
std::unique_ptr<ServiceFamily> makeSearchFamily();
std::unique_ptr<ServiceFamily> makeAccountFamily();
std::unique_ptr<ServiceFamily> makeUserFamily();
std::unique_ptr<ServiceFamily> makePresenceFamily();
std::unique_ptr<ServiceFamily> makeFileFamily();
std::unique_ptr<ServiceFamily> makeSyncFamily();
std::unique_ptr<ServiceFamily> makeUpdateFamily();
std::unique_ptr<ServiceFamily> makeVoiceFamily();
std::unique_ptr<ServiceFamily> makeVoiceModerationFamily();
std::unique_ptr<ServiceFamily> makeVoiceGuestsFamily();
std::unique_ptr<ServiceFamily> makeSoundboardFamily();
std::unique_ptr<ServiceFamily> makeMemeFamily();
std::unique_ptr<ServiceFamily> makeNotifyFamily();
std::unique_ptr<ServiceFamily> makeIntegrationFamily();

// Every family of the devservice, in the order they are installed.
std::vector<std::unique_ptr<ServiceFamily>> standardFamilies();

} // namespace vintorra::devservice

#include "families/families.h"

namespace vintorra::devservice {

std::vector<std::unique_ptr<ServiceFamily>> standardFamilies() {
    // The one place where families meet: a family may use the stores of the families above it, and
    // connection hooks run in this order. Spaces come before every family that asks who belongs
    // where (account deletion, profiles, presence, files); conversations right after them, before the
    // families that ask who may read a conversation (messages).
    std::vector<std::unique_ptr<ServiceFamily>> families;
    families.push_back(makeAuthFamily());
    families.push_back(makeSessionsFamily());
    families.push_back(makeSpaceFamily());
    families.push_back(makeInviteFamily());
    families.push_back(makeConversationFamily());
    families.push_back(makeMessageFamily());
    families.push_back(makeSearchFamily());
    families.push_back(makeAccountFamily());
    families.push_back(makeUserFamily());
    families.push_back(makePresenceFamily());
    families.push_back(makeFileFamily());
    families.push_back(makeSyncFamily());
    families.push_back(makeUpdateFamily());
    families.push_back(makeVoiceFamily());
    families.push_back(makeVoiceModerationFamily());
    families.push_back(makeVoiceGuestsFamily());
    families.push_back(makeSoundboardFamily());
    families.push_back(makeMemeFamily());
    families.push_back(makeIntegrationFamily());
    families.push_back(makeNotifyFamily());
    return families;
}

} // namespace vintorra::devservice

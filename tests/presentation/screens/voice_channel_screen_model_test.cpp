#include "presentation/screens/calls/voice_channel_screen_model.h"

#include <gtest/gtest.h>

using namespace vintorra;

// The head count under a voice channel's title, in the three Russian forms of the noun.
TEST(VoiceChannelScreenText, ParticipantCountTakesTheRussianForm) {
    const struct {
        int count;
        const char *text;
    } cases[] = {
        {0, "0 участников"},     {1, "1 участник"},       {2, "2 участника"},     {4, "4 участника"},
        {5, "5 участников"},     {11, "11 участников"},   {12, "12 участников"},  {14, "14 участников"},
        {21, "21 участник"},     {22, "22 участника"},    {111, "111 участников"}, {112, "112 участников"},
        {101, "101 участник"},
    };
    for (const auto &c : cases) EXPECT_EQ(participantCountText(c.count), QString::fromUtf8(c.text)) << c.count;
}

// The sound editor's checks of a picked file against the space's limits, its formatting, and the
// rules that keep the trim selection between the minimum and the limit.
#include "presentation/screens/soundboard/sound_editor_rules.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::sound_editor;

namespace {

// Two pairs of limits: 20 MB and 60 s bound the picked source, 512 KB and 5 s bound the finished
// sound. No M4A type is listed, so a cut sound fails on its format unless a test adds one.
SoundboardLimits editorLimits() {
    SoundboardLimits limits;
    limits.maxFileSizeBytes = 512 * 1024;
    limits.maxDurationMs = 5000;
    limits.allowedMimeTypes = {"audio/mpeg", "audio/ogg"};
    limits.sourceMaxFileSizeBytes = 20 * 1024 * 1024;
    limits.sourceMaxDurationMs = 60000;
    return limits;
}

// A cut fragment is saved as M4A, so cutting changes the type from audio/mpeg to audio/mp4. probed
// is the length of the whole file and selected that of the fragment; both are empty until the
// probe has answered.
CheckInput pickedMp3(qint64 size, std::optional<qint64> probed, std::optional<qint64> selected, bool cut) {
    return CheckInput{editorLimits(), size, probed, selected, cut, cut ? "audio/mp4" : "audio/mpeg"};
}

} // namespace

TEST(SoundEditorRulesTest, FirstFailingCheckGivesTheMessage) {
    const qint64 sourceMax = 20 * 1024 * 1024;
    // An empty message means accepted. Some rows break several rules to fix the order: 60001 ms
    // uncut exceeds both the source and the fragment limit, and the source message wins. Limits
    // are inclusive: exactly 20 MB passes the size check and gets as far as the format.
    const struct {
        const char *why;
        CheckInput input;
        std::optional<QString> message;
    } cases[] = {
        {"within every limit", pickedMp3(400 * 1024, 4000, 4000, false), std::nullopt},
        {"no limits", CheckInput{std::nullopt, sourceMax * 10, 600000, 600000, false, "application/octet-stream"}, std::nullopt},
        {"size equal to the source limit", pickedMp3(sourceMax, 4000, 4000, true), "Формат M4A после обрезки пока не поддерживается"},
        {"uncut file of another format", CheckInput{editorLimits(), 1000, 1000, 1000, false, "audio/wav"}, "Формат не поддерживается сервером"},
        {"one byte above the source limit", CheckInput{editorLimits(), sourceMax + 1, 1000, 1000, false, "audio/mp3"}, "Исходный файл слишком большой"},
        {"source too long, uncut", pickedMp3(1000, 60001, 60001, false), "Исходный файл слишком длинный"},
        {"fragment too long", pickedMp3(1000, 4000, 5001, false), "Аудиофайл слишком длинный"},
        {"uncut file above the final size", pickedMp3(512 * 1024 + 1, 4000, 4000, false), "Готовый звук больше допустимого размера"},
        {"probe not answered: only size and format", pickedMp3(1000, std::nullopt, std::nullopt, false), std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(localValidationMessage(c.input), c.message) << c.why;

    // Cut out of a long source, the fragment and the prepared size decide, not the source's length.
    CheckInput cut = pickedMp3(5 * 1024 * 1024, 90000, 5000, true);
    // Allowing audio/aac is enough for an audio/mp4 result, since the two count as equivalent. The
    // 5 MB of the picked file are not held against the 512 KB for the finished sound once it is
    // cut.
    cut.limits->allowedMimeTypes.append("audio/aac");
    EXPECT_EQ(localValidationMessage(cut), std::nullopt);
}

TEST(SoundEditorRulesTest, MimeEquivalencesAndEmptyLists) {
    // audio/mpeg and audio/mp3 stand for each other, and so do audio/mp4 and audio/aac; an allowed
    // audio/m4a also admits audio/mp4. Upper case in the allowed list does not matter. Ogg and
    // Opus, or wav and x-wav, are not equated.
    const struct {
        QStringList allowed;
        QString type;
        bool accepted;
    } cases[] = {
        {{"audio/MPEG"}, "audio/mpeg", true},  {{"audio/mp3"}, "audio/mpeg", true}, {{"audio/mpeg"}, "audio/mp3", true},
        {{"audio/aac"}, "audio/mp4", true},    {{"audio/m4a"}, "audio/mp4", true},  {{"audio/mp4"}, "audio/aac", true},
        {{"audio/mpeg"}, "audio/mp4", false},  {{"audio/ogg"}, "audio/opus", false}, {{"audio/wav"}, "audio/x-wav", false},
    };
    for (const auto &c : cases) EXPECT_EQ(mimeAllowed(c.allowed, c.type), c.accepted) << c.allowed.join(",").toStdString() << " " << c.type.toStdString();
    SoundboardLimits anyType = editorLimits();
    // An empty list accepts every type; it does not refuse them all.
    anyType.allowedMimeTypes.clear();
    EXPECT_EQ(localValidationMessage(CheckInput{anyType, 10, 10, 10, false, "application/octet-stream"}), std::nullopt);
}

TEST(SoundEditorRulesTest, RequirementItemsFollowTheChoice) {
    // A long source, not yet cut: the final size and the source length fail.
    const QList<RequirementItem> uncut = requirementItems(pickedMp3(2 * 1024 * 1024, 90000, 90000, false));
    // The last value tells whether the item fails: 2 MB fits the 20 MB source limit but not 512
    // KB, and 90 s exceeds both 60 s and 5 s. The order is fixed, and the positions read below
    // depend on it.
    const QList<RequirementItem> expectedUncut{
        {"file_size", "Файл для выбора: до 20 МБ", false},
        {"final_file_size", "Готовый звук: до 512 КБ", true},
        {"source_duration", "Исходник: до 60 с", true},
        {"fragment_duration", "Фрагмент: до 5 с", true},
        {"mime_types", "Форматы: MP3, OGG", false},
    };
    EXPECT_EQ(uncut, expectedUncut);
    // The same file with a 5 s fragment cut out: size and length pass, the M4A result is refused.
    const QList<RequirementItem> cut = requirementItems(pickedMp3(2 * 1024 * 1024, 90000, 5000, true));
    EXPECT_EQ(cut.value(1), (RequirementItem{"final_file_size", "Готовый звук: до 512 КБ", false}));
    EXPECT_FALSE(cut.value(2).failing);
    EXPECT_FALSE(cut.value(3).failing);
    EXPECT_TRUE(cut.value(4).failing);

    // Limits left unset produce no items. Without a source limit the size item is called "Файл",
    // as there is no second size to tell it from, and 500 bytes are shown as 1 КБ.
    SoundboardLimits onlyFinal;
    onlyFinal.maxFileSizeBytes = 500;
    onlyFinal.allowedMimeTypes = {"audio/wav"};  // no label: no format item, the check still holds
    EXPECT_EQ(requirementItems(CheckInput{onlyFinal, 10, {}, {}, false, "audio/wav"}),
              (QList<RequirementItem>{{"final_file_size", "Файл: до 1 КБ", false}}));
    EXPECT_TRUE(requirementItems(CheckInput{}).isEmpty());
}

TEST(SoundEditorRulesTest, Formatting) {
    // A whole number loses its decimal, while any other is rounded to one. 2.04 is not whole, so
    // it becomes "2.0" and keeps the zero.
    EXPECT_EQ(formatNumber(1.5), "1.5");
    EXPECT_EQ(formatNumber(2.0), "2");
    EXPECT_EQ(formatNumber(2.04), "2.0");
    EXPECT_EQ(formatSeconds(5000), "5 с");
    EXPECT_EQ(formatSeconds(2500), "2.5 с");
    // Sizes are shown in whole units and a small file never reads as 0: 500 bytes give 1 КБ, and
    // 1536 bytes, one and a half, give 2 КБ.
    EXPECT_EQ(formatBytes(500), "1 КБ");
    EXPECT_EQ(formatBytes(1536), "2 КБ");
    EXPECT_EQ(formatBytes(5242880), "5 МБ");
    // Types that share a label appear once, in the order first met, and letter case is ignored.
    // audio/wav has no label and is left out.
    EXPECT_EQ(formatMimeTypes({"audio/mpeg", "audio/mp3", "audio/wav", "AUDIO/M4A", "audio/mp4"}), (QStringList{"MP3", "M4A"}));
    EXPECT_EQ(formatDuration(5300), "0:05.3");
    // 75080 ms is 1 min 15 s and 80 ms, which is less than a tenth.
    EXPECT_EQ(formatDuration(75080), "1:15.0");
    EXPECT_EQ(formatDuration(1999), "0:01.9") << "tenths are cut, not rounded";
    EXPECT_EQ(mimeTypeForPickedFile("a.MP3"), "audio/mpeg");
    EXPECT_EQ(mimeTypeForPickedFile("a.m4a"), "audio/mp4");
    EXPECT_EQ(mimeTypeForPickedFile("a.xyz"), "application/octet-stream");
}

TEST(SoundEditorRulesTest, TrimSelectionKeepsBetweenMinimumAndLimit) {
    // Without a draft the selection starts at 0 and takes the shorter of the file and the limit; a
    // file of length 0 gets none. The draft of 8000 ms keeps its end, so its start moves to 9000 -
    // 5000 = 4000.
    const std::optional<qint64> limit = 5000;
    EXPECT_EQ(ensureTrimRange(20000, limit, std::nullopt), (Selection{0, 5000}));
    EXPECT_EQ(ensureTrimRange(3000, limit, std::nullopt), (Selection{0, 3000}));
    EXPECT_EQ(ensureTrimRange(0, limit, std::nullopt), std::nullopt);
    EXPECT_EQ(ensureTrimRange(20000, limit, Selection{1000, 9000}), (Selection{4000, 9000})) << "a draft is shortened from its start";

    // Comparing the request with the current selection tells which handle moved. That handle stays
    // where it was put and the other gives way: an end at 2100 pulls the start to 1800 to keep the
    // 300 ms minimum, and a start at 1000 pulls the end to 6000 to keep the 5000 ms limit. The
    // file's bounds come before the minimum, so {0, 100} stays short.
    const struct {
        const char *why;
        Selection requested;
        std::optional<Selection> current;
        std::optional<qint64> max;
        Selection result;
    } cases[] = {
        {"end handle to 100 ms after the start", {2000, 2100}, Selection{2000, 4000}, std::nullopt, {1800, 2100}},
        {"end handle to 100 ms from the beginning", {0, 100}, Selection{0, 4000}, std::nullopt, {0, 100}},
        {"start handle to 100 ms before the end", {3900, 4000}, Selection{0, 4000}, std::nullopt, {3900, 4200}},
        {"end handle past the limit", {0, 8000}, Selection{0, 5000}, limit, {3000, 8000}},
        {"start handle back past the limit", {1000, 8000}, Selection{3000, 8000}, limit, {1000, 6000}},
        {"outside the file", {-500, 25000}, Selection{0, 5000}, std::nullopt, {0, 20000}},
    };
    for (const auto &c : cases) EXPECT_EQ(coerceTrimRange(c.requested, 20000, c.max, c.current), c.result) << c.why;
    EXPECT_EQ(coerceTrimRange({0, 200}, 250, std::nullopt, std::nullopt), (Selection{0, 200}))
        << "at the file's start the fragment may stay shorter than the minimum";
    // The minimum shrinks to the file's 250 ms. The end moved to 150, so the start would be -100
    // and is held at 0.
    EXPECT_EQ(coerceTrimRange({100, 150}, 250, std::nullopt, Selection{100, 250}), (Selection{0, 150}))
        << "a file shorter than the minimum bounds the fragment by its own length";

    // One division per full 100 ms, held between 1 and 200: 60000 ms would give 600 and is capped,
    // 250 ms gives 2, and 50 ms still gives 1.
    EXPECT_EQ(trimDivisions(12300), 123);
    EXPECT_EQ(trimDivisions(60000), 200);
    EXPECT_EQ(trimDivisions(250), 2);
    EXPECT_EQ(trimDivisions(50), 1);
}

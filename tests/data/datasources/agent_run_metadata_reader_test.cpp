/*
 * Builds agent-run metadata as JSON text and checks two questions asked about it. agentrun::read
 * gives a whole record or none: version, kind, sequence and the terminal flag have to be right,
 * while the descriptive texts may be missing or of the wrong kind. hasAgentRunKind looks at the
 * kind alone, so it also says yes to records that read turns down. Both take an optional text and
 * answer none or false when it is absent, empty or malformed.
 */
#include "data/datasources/agent_run_metadata_reader.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// A run's metadata with "version" and the "agent_run" object's "sequence" and "is_terminal" as given
// (raw JSON text each); `extra` goes into the "agent_run" object as it is.
QString metadata(const char *version, const char *sequence, const char *terminal = "false", const char *extra = "") {
    // The arg() overload with several texts fills the places in one pass, so a percent sign inside
    // an inserted text is not replaced again. %4 follows %3 directly: a non-empty `extra` has to
    // bring its own leading comma.
    return QStringLiteral(R"({"version": %1, "kind": "agent_run", "agent_run": {"sequence": %2, "is_terminal": %3%4}})")
        .arg(QString::fromUtf8(version), QString::fromUtf8(sequence), QString::fromUtf8(terminal), QString::fromUtf8(extra));
}

} // namespace

// What is an agent run and what is not: reading never fails, it gives none.
TEST(AgentRunMetadataReader, OnlyAWellFormedRunIsRead) {
    struct Case {
        const char *name;
        std::optional<QString> text;
        std::optional<qint64> sequence;  // none: no agent run
    };
    // A sequence may be an integer or a text of digits with an optional minus; "42" gives 42,
    // while "+3", " 3" and "3.0" give no run. 9007199254740993 is 2^53 + 1, which a double would
    // round to 9007199254740992, so that row fails if the number passes through one.
    const Case cases[] = {
        {"version 1", metadata("1", "7"), 7},
        {"version 1.0", metadata("1.0", "7"), 7},
        {"version as the text 1", metadata(R"("1")", "7"), 7},
        {"version 2", metadata("2", "7"), std::nullopt},
        {"version as the text 2", metadata(R"("2")", "7"), std::nullopt},
        {"version as a text with a blank", metadata(R"(" 1")", "7"), std::nullopt},
        {"version missing", QStringLiteral(R"({"kind": "agent_run", "agent_run": {"sequence": 1, "is_terminal": false}})"),
         std::nullopt},
        {"another kind", QStringLiteral(R"({"version": 1, "kind": "poll", "agent_run": {"sequence": 1, "is_terminal": false}})"),
         std::nullopt},
        {"sequence as a text of digits", metadata("1", R"("42")"), 42},
        {"sequence as a negative text", metadata("1", R"("-3")"), -3},
        {"sequence with a plus sign", metadata("1", R"("+3")"), std::nullopt},
        {"sequence with a leading blank", metadata("1", R"(" 3")"), std::nullopt},
        {"sequence with a decimal point", metadata("1", R"("3.0")"), std::nullopt},
        {"sequence as a fraction", metadata("1", "3.5"), std::nullopt},
        {"sequence beyond 2^53", metadata("1", "9007199254740993"), 9007199254740993LL},
        {"sequence missing", QStringLiteral(R"({"version": 1, "kind": "agent_run", "agent_run": {"is_terminal": false}})"),
         std::nullopt},
        {"is_terminal as a text", metadata("1", "1", R"("true")"), std::nullopt},
        {"is_terminal as a number", metadata("1", "1", "1"), std::nullopt},
        {"agent_run as a list", QStringLiteral(R"({"version": 1, "kind": "agent_run", "agent_run": []})"), std::nullopt},
        {"agent_run missing", QStringLiteral(R"({"version": 1, "kind": "agent_run"})"), std::nullopt},
        {"not JSON", QStringLiteral("{version"), std::nullopt},
        {"a JSON list", QStringLiteral("[1]"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AgentRunMetadata> run = agentrun::read(c.text);
        // A mismatch ends the test here, so the dereference of c.sequence below happens only when
        // the row has one.
        ASSERT_EQ(run.has_value(), c.sequence.has_value());
        if (run) {
            EXPECT_EQ(run->sequence, *c.sequence);
        }
    }
}

TEST(AgentRunMetadataReader, OptionalFieldsOfTheWrongKindCountAsAbsent) {
    const auto full = agentrun::read(metadata(
        "1", "4", "true", R"(, "status": "failed", "status_text": "Нет доступа", "error_code": "E42", "run_id": "r1")"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, QString("failed"));
    EXPECT_EQ(full->statusText, "Нет доступа");
    EXPECT_EQ(full->errorCode, "E42");
    EXPECT_TRUE(full->isTerminal);

    // Three unusable fields leave the record readable. The status becomes absent, while the two
    // texts fall back to empty strings.
    const auto odd = agentrun::read(metadata("1", "4", "false", R"(, "status": "", "status_text": 5, "error_code": null)"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->status.has_value()) << "an empty status is none";
    EXPECT_EQ(odd->statusText, "");
    EXPECT_EQ(odd->errorCode, "");
    EXPECT_FALSE(odd->isTerminal);
}

// The bubble's question "is this agent-run metadata at all": also for a record the reader refuses.
TEST(AgentRunMetadataReader, TheAgentRunKindIsToldWithoutReadingTheRecord) {
    // The version, the sequence and even the agent_run object play no part here: version 2 answers
    // true though read gives none for it. The "not JSON" row lacks its closing brace, which shows
    // that the text has to parse and that finding the words in it is not enough.
    const struct {
        const char *name;
        std::optional<QString> text;
        bool kind;
    } cases[] = {
        {"a readable run", metadata("1", "3"), true},
        {"version 2", metadata("2", "3"), true},
        {"an unreadable sequence", metadata("1", R"("+3")"), true},
        {"no agent_run object", QStringLiteral(R"({"kind": "agent_run"})"), true},
        {"another kind", QStringLiteral(R"({"version": 1, "kind": "poll"})"), false},
        {"kind not a text", QStringLiteral(R"({"kind": ["agent_run"]})"), false},
        {"a JSON list", QStringLiteral(R"([{"kind": "agent_run"}])"), false},
        {"not JSON", QStringLiteral(R"({"kind": "agent_run")"), false},
        {"empty", QString(), false},
        {"absent", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentRunMetadata::hasAgentRunKind(c.text), c.kind);
    }
}

// The devservice's test bot as a member meets it in the composed client with the real main screen:
// "/testbot" has the bot post its messages with its token; a press reaches the bot's HTTPS side with
// the exact body; the bot's form opens, the bot's refusal of a value shows under that field, and a
// good value is taken and closes the form.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/test_bot.h"

#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "support/qml_harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class TestBotViewsTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *owner = nullptr;
    QString space;
    QString channel;

    void SetUp() override {
        locator.reset();
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        space = shareASpace(service, owner->id, {}, QStringLiteral("Сборка"));
        channel = service.stores()
                      .get<ConversationStore>()
                      .list(owner->id, {{"space_id", space}})
                      .payload.value("conversations")
                      .toArray()
                      .first()["conversation_id"]
                      .toString();
        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        harness->settle();
        ASSERT_TRUE(spinUntil([&] { return locator.get<ConversationsProvider>().selectedConversationId() == channel; }));
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }

    void typeInComposer(const QString &text) {
        QQuickItem *field = harness->find("composerSlot")->findChild<QQuickItem *>("composerField");
        ASSERT_TRUE(field);
        harness->click(field);
        field->forceActiveFocus();
        harness->settle();
        for (const char c : text.toStdString()) QTest::keyClick(harness->window(), c);
        harness->settle();
    }

    static QList<QQuickItem *> allNamed(QQuickItem *in, const QString &name) {
        QList<QQuickItem *> found;
        QList<QQuickItem *> items{in};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == name && items.at(i)->isVisible()) found << items.at(i);
            items += items.at(i)->childItems();
        }
        return found;
    }
    QQuickItem *shownButton(const QString &text) {
        for (QQuickItem *b : allNamed(harness->window()->contentItem(), "interactiveButton"))
            if (b->property("element").toMap().value("text").toString() == text) return b;
        return nullptr;
    }
    QQuickItem *waitForButton(const QString &text) {
        QQuickItem *found = nullptr;
        spinUntil([&] {
            harness->settle();
            found = shownButton(text);
            return found != nullptr;
        });
        return found;
    }
    QStringList notesShown() {
        QStringList out;
        for (QQuickItem *t : allNamed(harness->window()->contentItem(), "interactiveNoteText")) out << t->property("text").toString();
        return out;
    }
    bool noteShows(const QString &text) {
        return spinUntil([&] {
            harness->settle();
            return notesShown().contains(text);
        });
    }
    QQuickItem *inForm(const char *name) {
        QQuickItem *dialog = harness->find("interactiveModalDialog");
        if (!dialog) return nullptr;
        const QList<QQuickItem *> found = allNamed(dialog, QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }
    bool formShown() { return harness->isShown("interactiveModalDialog"); }
    // The text field of the form labelled so.
    QQuickItem *formField(const QString &label) {
        QQuickItem *dialog = harness->find("interactiveModalDialog");
        for (QQuickItem *holder : allNamed(dialog, "modalTextField"))
            if (holder->property("label").toString() == label) return holder;
        return nullptr;
    }
    void typeIntoFormField(const QString &label, const QString &text) {
        QQuickItem *holder = formField(label);
        ASSERT_TRUE(holder) << label.toStdString();
        auto *field = holder->property("field").value<QQuickItem *>();
        field->setProperty("text", QString());
        harness->click(field);
        field->forceActiveFocus();
        for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
        harness->settle();
    }
    TestBot *bot() { return service.stores().find<TestBot>(); }
};

} // namespace

TEST_F(TestBotViewsTest, TheBotsMessagePressAndFormWorkEndToEnd) {
    typeInComposer("/testbot");
    harness->key(Qt::Key_Return);
    auto &notices = locator.get<SnackBarService>();
    ASSERT_TRUE(spinUntil([&] { return notices.text() == "Тестовый бот запущен"; })) << notices.text().toStdString();

    QQuickItem *approve = waitForButton("Одобрить");
    ASSERT_TRUE(approve) << "the bot's message with its controls shows";
    EXPECT_TRUE(shownButton("Заполнить форму"));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !allNamed(harness->window()->contentItem(), "botRichContent").isEmpty();
    })) << "the rich message shows too";
    harness->saveForReview("test_bot_messages");

    ASSERT_TRUE(bot());
    harness->click(approve);
    ASSERT_TRUE(noteShows("Заявка одобрена"));
    ASSERT_EQ(bot()->clicks().size(), 1);
    const QJsonObject pressed = QJsonDocument::fromJson(bot()->clicks().first()).object();
    EXPECT_EQ(bot()->clicks().first(),
              QJsonDocument(QJsonObject{{"space_id", space},
                                        {"conversation_id", channel},
                                        {"message_id", pressed.value("message_id")},
                                        {"action_id", "approve"},
                                        {"data", "testbot"},
                                        {"signed_token", "testbot.approve"}})
                  .toJson(QJsonDocument::Compact))
        << "the exact body, byte for byte";
    EXPECT_FALSE(pressed.value("message_id").toString().isEmpty());

    harness->click(shownButton("Заполнить форму"));
    ASSERT_TRUE(spinUntil([&] { harness->settle(); return formShown(); })) << "the bot's form opens";
    typeIntoFormField("Название", "Release");
    typeIntoFormField("Срок (ДД.ММ)", "31.02");
    QMetaObject::invokeMethod(inForm("modalSelect"), "activated", Q_ARG(int, 1));
    harness->settle();
    harness->saveForReview("test_bot_form");
    harness->click(inForm("interactiveModalSubmit"));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return formField("Срок (ДД.ММ)") && !formField("Срок (ДД.ММ)")->property("errorText").toString().isEmpty();
    })) << "the bot's refusal of the date shows under its field";
    EXPECT_EQ(formField("Срок (ДД.ММ)")->property("errorText").toString(), "Такой даты нет: нужен день и месяц, например 31.12");
    EXPECT_TRUE(formShown()) << "a refused form stays open";
    EXPECT_EQ(formField("Название")->property("text").toString(), "Release") << "with what was entered";
    harness->saveForReview("test_bot_form_refused");
    ASSERT_EQ(bot()->submissions().size(), 1);
    const QJsonObject first = QJsonDocument::fromJson(bot()->submissions().first()).object();
    EXPECT_EQ(first.value("values").toObject(),
              QJsonDocument::fromJson(R"({"title": "Release", "due": "31.02", "urgent": false, "team": "ops"})").object());

    typeIntoFormField("Срок (ДД.ММ)", "28.02");
    harness->click(inForm("interactiveModalSubmit"));
    ASSERT_TRUE(spinUntil([&] { harness->settle(); return !formShown(); })) << "a good value is taken and the form closes";
    EXPECT_TRUE(noteShows("Задача создана: Release"));
    ASSERT_EQ(bot()->submissions().size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(bot()->submissions().last()).object().value("token"), first.value("token"))
        << "the same form's token goes with every submission";
}

#include "presentation/services/app_locale.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Each case starts from the machine's locale (the suite runs under C.UTF-8) and puts it back.
class AppLocale : public ::testing::Test {
protected:
    void SetUp() override { m_saved = QLocale(); }
    void TearDown() override {
        delete m_translator;  // leaves the application's list of translators as it found it
        QLocale::setDefault(m_saved);
    }
    QTranslator *apply(const QString &folder = {}) {
        m_translator = applyRussianLocale(*QCoreApplication::instance(), folder);
        return m_translator;
    }
    static QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

private:
    QLocale m_saved;
    QTranslator *m_translator = nullptr;
};

TEST_F(AppLocale, DatesNumbersAndQtsOwnButtonsAreRussianOnAnEnglishMachine) {
    ASSERT_EQ(cancelText(), "Cancel");
    ASSERT_NE(apply(), nullptr) << "Qt's Russian catalogue is missing (scripts/install-deps installs it)";

    EXPECT_EQ(QLocale().name(), "ru_RU");
    EXPECT_EQ(QLocale().toString(QDate(2026, 3, 8), QStringLiteral("d MMMM yyyy")), "8 марта 2026");
    EXPECT_EQ(QLocale().toString(2.5, 'f', 1), "2,5");
    // What the file dialog's and the message boxes' standard buttons read.
    EXPECT_EQ(cancelText(), "Отмена");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), "Открыть");
    // Views format through QML's default locale.
    QQmlEngine engine;
    EXPECT_EQ(engine.evaluate(QStringLiteral("Qt.locale().name")).toString(), "ru_RU");
}

// Without Qt's catalogue (not installed, or a damaged file) the client still starts: Russian dates
// and numbers, Qt's own English texts.
TEST_F(AppLocale, AMissingOrUnreadableCatalogueLeavesQtsTextsEnglish) {
    QTemporaryDir empty;
    QTemporaryDir damaged;
    ASSERT_TRUE(empty.isValid() && damaged.isValid());
    for (const char *name : {"qt_ru.qm", "qtbase_ru.qm"}) {
        QFile file(damaged.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a catalogue");
    }
    for (const QString &folder : {empty.path(), damaged.path()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(apply(folder), nullptr);
        EXPECT_EQ(QLocale().name(), "ru_RU");
        EXPECT_EQ(cancelText(), "Cancel");
    }
}

} // namespace

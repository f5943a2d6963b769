/*
 * Checks the floating pill's two buttons and the status indicator beside it. The theme button
 * reads and rewrites the appearance mode in Settings::shared(), and the new-note button acts on
 * the NotesManager the pill was built with. That setting is shared and is not reset between test
 * functions, so each test that depends on it sets or removes the key before building any pill. The
 * last two tests check the press-scale animation and that AIStatusIndicator stays hidden with a
 * zero size hint whatever the autocomplete setting says.
 */
#include "app/AIStatusIndicator.h"
#include "app/GlassPill.h"
#include "app/PressScaleButton.h"
#include "notes/NotesFixture.h"

#include <QApplication>
#include <QTest>

class TestGlassPill : public QObject
{
    Q_OBJECT
private slots:
    // Only an exact lowercase "dark" flips to "light". Every other stored value flips to "dark",
    // including "Dark" in another case, "system" and a missing key.
    void toggleRule_data()
    {
        QTest::addColumn<QString>("stored"); // "<absent>" for no value
        QTest::addColumn<QString>("written");
        QTest::newRow("dark") << "dark" << "light";
        QTest::newRow("light") << "light" << "dark";
        QTest::newRow("system") << "system" << "dark";
        QTest::newRow("other case") << "Dark" << "dark";
        QTest::newRow("absent") << "<absent>" << "dark";
    }

    void toggleRule()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        // The "<absent>" marker removes the key, so the pill sees no stored value at all.
        if (stored == "<absent>")
            Settings::shared().remove(SettingsKeys::appearanceMode);
        else
            Settings::shared().setString(SettingsKeys::appearanceMode, stored);
        // No notes manager is needed here, because the theme toggle touches only the setting.
        GlassPill pill(nullptr);
        pill.themeButton()->click();
        QCOMPARE(Settings::shared().string(SettingsKeys::appearanceMode), written);
    }

    void themeButtonFollowsTheSettingInEveryPill()
    {
        Settings::shared().setString(SettingsKeys::appearanceMode, "system");
        // Both pills exist before the click, so b only passes if a pill follows later changes to
        // the setting instead of reading it once when it is built.
        GlassPill a(nullptr), b(nullptr);
        // "system" counts as not dark, so the button offers dark mode.
        QCOMPARE(a.themeButton()->symbol(), QStringLiteral("sun.max.fill"));
        QCOMPARE(a.themeButton()->toolTip(), QStringLiteral("Switch to dark mode"));
        QCOMPARE(a.themeButton()->accessibleName(), QStringLiteral("Switch to dark theme"));
        a.themeButton()->click();
        for (GlassPill *pill : {&a, &b}) {
            QCOMPARE(pill->themeButton()->symbol(), QStringLiteral("moon.fill"));
            QCOMPARE(pill->themeButton()->toolTip(), QStringLiteral("Switch to light mode"));
            QCOMPARE(pill->themeButton()->accessibleName(), QStringLiteral("Switch to light theme"));
        }
        QCOMPARE(a.newNoteButton()->symbol(), QStringLiteral("plus"));
        QCOMPARE(a.newNoteButton()->toolTip(), QStringLiteral("New note"));
        QCOMPARE(a.newNoteButton()->accessibleName(), QStringLiteral("New note"));
    }

    void newNoteActsOnItsOwnWindow()
    {
        NotesFixture fixture;
        fixture.write("One.md", "One\n");
        // Both managers read the same storage, so they start with equal note counts. The pill is
        // given only `mine`.
        NotesManager mine(*fixture.storage), other(*fixture.storage);
        const qsizetype before = other.notes().size();
        GlassPill pill(&mine);
        pill.newNoteButton()->click();
        QCOMPARE(mine.notes().size(), before + 1);
        // The new note becomes the current note of `mine` and starts with empty content.
        QCOMPARE(mine.currentNote()->content, QString());
        QCOMPARE(other.notes().size(), before);
    }

    void pressScalesAndTheWholeSquareClicks()
    {
        GlassPill pill(nullptr);
        pill.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pill));
        PressScaleButton *button = pill.themeButton();
        QCOMPARE(button->size(), QSize(28, 28));
        // The press sets the target scale at once, while the current scale animates towards it,
        // hence QTRY_COMPARE for the current scale.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(button->targetScale(), 0.96);
        QTRY_COMPARE(button->currentScale(), 0.96);
        const QString before = Settings::shared().string(SettingsKeys::appearanceMode);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(1, 1)); // a corner, away from the strokes
        QTRY_COMPARE(button->currentScale(), 1.0);
        // A release inside the bounds counts as a click even at the corner, so the appearance
        // setting flips.
        QVERIFY(Settings::shared().string(SettingsKeys::appearanceMode) != before);
    }

    void indicatorShowsNothing()
    {
        for (bool enabled : {true, false}) {
            Settings::shared().setBoolean(SettingsKeys::autocompleteEnabled, enabled);
            // A fresh holder on each pass builds a new indicator under each setting value.
            QWidget holder;
            auto *indicator = new AIStatusIndicator(&holder);
            holder.show();
            QVERIFY(!indicator->isVisible());
            QCOMPARE(indicator->sizeHint(), QSize(0, 0));
        }
    }
};

QTEST_MAIN(TestGlassPill)
#include "tst_glasspill.moc"

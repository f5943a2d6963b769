/*
 * Checks GlassPill's theme and new-note buttons, its fill over the page behind it, and the empty
 * AIStatusIndicator. The theme tests go through Settings::shared() and the appearanceMode key.
 * That value outlives each test, so toggleRule and themeButtonFollowsTheSettingInEveryPill set it
 * first, while pressScalesAndTheWholeSquareClicks only checks that a click changes it. Page
 * supplies a known two-colour background for the pixel test.
 */
#include "app/shell/AIStatusIndicator.h"
#include "app/shell/GlassPill.h"
#include "app/common/PressScaleButton.h"
#include "app/shell/VellomarApp.h"
#include "support/NotesFixture.h"
#include "support/Pixels.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

// A page of text as far as the pill can tell: the text colour above the
// middle, the window colour below it.
class Page : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The bottom band takes height() - height()/2 rows, so an odd height such as 101 still
        // fills every row, 50 above and 51 below. At height 100 the boundary lies at y = 50.
        p.fillRect(QRect(0, 0, width(), height() / 2), palette().color(QPalette::WindowText));
        p.fillRect(QRect(0, height() / 2, width(), height() - height() / 2), palette().color(QPalette::Window));
    }
};

class TestGlassPill : public QObject
{
    Q_OBJECT
private slots:
    void toggleRule_data()
    {
        QTest::addColumn<QString>("stored"); // "<absent>" for no value
        QTest::addColumn<QString>("written");
        // Only the exact string "dark" turns into "light". "system", "Dark" in another case and a
        // missing value all become "dark".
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
        if (stored == "<absent>")
            Settings::shared().remove(SettingsKeys::appearanceMode);
        else
            Settings::shared().setString(SettingsKeys::appearanceMode, stored);
        // A pill built with nullptr still has a working theme button, which acts on the shared
        // setting alone.
        GlassPill pill(nullptr);
        pill.themeButton()->click();
        QCOMPARE(Settings::shared().string(SettingsKeys::appearanceMode), written);
    }

    void themeButtonFollowsTheSettingInEveryPill()
    {
        Settings::shared().setString(SettingsKeys::appearanceMode, "system");
        GlassPill a(nullptr), b(nullptr);
        QCOMPARE(a.themeButton()->symbol(), QStringLiteral("sun.max.fill"));
        QCOMPARE(a.themeButton()->toolTip(), QStringLiteral("Switch to dark mode"));
        QCOMPARE(a.themeButton()->accessibleName(), QStringLiteral("Switch to dark theme"));
        // Pill b was built before the click and still shows the new state, so the button follows
        // the setting rather than state held by each pill.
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
        // Both managers read the same storage, so they start with the same note count. Only the
        // one handed to the pill gains a note, and that note's content is empty.
        NotesManager mine(*fixture.storage), other(*fixture.storage);
        const qsizetype before = other.notes().size();
        GlassPill pill(&mine);
        pill.newNoteButton()->click();
        QCOMPARE(mine.notes().size(), before + 1);
        QCOMPARE(mine.currentNote()->content.toString(), QString());
        QCOMPARE(other.notes().size(), before);
    }

    void pressScalesAndTheWholeSquareClicks()
    {
        GlassPill pill(nullptr);
        pill.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pill));
        PressScaleButton *button = pill.themeButton();
        QCOMPARE(button->size(), QSize(28, 28));
        // The press lands in a corner of the 28x28 square. targetScale jumps to 0.96 at once while
        // currentScale follows over time, which is why the QTRY is needed.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(button->targetScale(), 0.96);
        QTRY_COMPARE(button->currentScale(), 0.96);
        const QString before = Settings::shared().string(SettingsKeys::appearanceMode);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(1, 1)); // a corner, away from the strokes
        QTRY_COMPARE(button->currentScale(), 1.0);
        // Releasing at that corner still counts as a click and toggles the stored mode.
        QVERIFY(Settings::shared().string(SettingsKeys::appearanceMode) != before);
    }

    void textBehindIsOnlyAHint_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    void textBehindIsOnlyAHint()
    {
        // Without a compositor's blur the pill's own fill has to hide the
        // text it floats over: ink above the middle, paper below it.
        QFETCH(QString, scheme);
        // The application palette changes for this test and is set back to light at its end.
        QApplication::setPalette(scheme == "dark" ? VellomarApp::darkPalette() : VellomarApp::lightPalette());
        Page page;
        page.resize(200, 100);
        auto *pill = new GlassPill(nullptr, &page);
        pill->adjustSize();
        // This centres the pill vertically on the ink/paper boundary of the 100-pixel page.
        pill->move(40, 50 - pill->height() / 2);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shot = page.grab().toImage();
        const QPalette palette = QApplication::palette();
        const int ink = Pixels::luma(palette.color(QPalette::WindowText).rgb());
        const int paper = Pixels::luma(palette.color(QPalette::Window).rgb());
        // Between the two buttons, clear of both symbols.
        const int x = pill->x() + pill->newNoteButton()->geometry().right() + 9;
        const int overInk = Pixels::luma(shot.pixel(x, 50 - 10));
        const int overPaper = Pixels::luma(shot.pixel(x, 50 + 10));
        // Under the pill, the luma step across the boundary may be at most 8% of the bare step.
        // With ink 30 and paper 236, 206 * 8 = 1648 allows a difference of at most 16, since 17 *
        // 100 = 1700.
        QVERIFY2(std::abs(overInk - overPaper) * 100 <= std::abs(ink - paper) * 8,
                 qPrintable(QStringLiteral("%1 over ink, %2 over paper").arg(overInk).arg(overPaper)));
        // The symbols still stand out of the glass.
        const QRect symbol(pill->pos() + pill->themeButton()->pos(), pill->themeButton()->size());
        QVERIFY(Pixels::inkContrast(shot, symbol) >= 80);
        QApplication::setPalette(VellomarApp::lightPalette());
    }

    void indicatorShowsNothing()
    {
        // With autocomplete on or off, the indicator stays hidden and reports a zero size hint.
        for (bool enabled : {true, false}) {
            Settings::shared().setBoolean(SettingsKeys::autocompleteEnabled, enabled);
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

/*
 * Checks the settings form. Every control reads from Settings::shared(), writes to it, and updates
 * live when the setting is changed from elsewhere, which keeps two open views in step. init clears
 * every key these tests touch, so each test starts from the defaults. RecordingDesktop records
 * folder-reveal requests and ScriptedDialogs answers the folder picker, so no real file manager or
 * dialog opens.
 */
#include "app/SettingsView.h"
#include "platform/Paths.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {
// Returns the labels of the checked theme segments. The list is empty when the stored mode matches
// none of them.
QStringList checkedSegments(const SettingsView &view)
{
    QStringList list;
    for (QAbstractButton *b : view.themeSegments())
        if (b->isChecked())
            list << b->text();
    return list;
}

QStringList comboEntries(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The five suggested families, in the order they follow the "Suggested" entry in the typeface
// combo.
const QStringList five = {"New York", "SF Pro", "Georgia", "Helvetica Neue", "SF Mono"};
} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init before each test function, so no test sees settings left by an earlier one.
    void init()
    {
        for (const QString &key : {SettingsKeys::appearanceMode, SettingsKeys::glassTransparency, SettingsKeys::fontName,
                                   SettingsKeys::fontSize, SettingsKeys::markdownRendering,
                                   SettingsKeys::notesFolderPath, SettingsKeys::notesFolderDocumentsRefused})
            Settings::shared().remove(key);
    }

    void themeSegmentsInEveryWindow()
    {
        SettingsView a, b;
        QCOMPARE(a.width(), SettingsView::formWidth);
        QStringList titles;
        for (QAbstractButton *s : a.themeSegments())
            titles << s->text();
        QCOMPARE(titles, QStringList({"Auto", "Light", "Dark"}));
        // With no stored mode, "Light" is the one selected.
        QCOMPARE(checkedSegments(a), QStringList{"Light"}); // the default
        // "Dark" with a capital is not recognised, so the live-updating view unchecks every
        // segment.
        Settings::shared().setString(SettingsKeys::appearanceMode, "Dark");
        QCOMPARE(checkedSegments(a), QStringList{});
        // Segment 2 is "Dark" and writes lowercase "dark", which b then shows without being
        // touched.
        a.themeSegments().at(2)->click();
        QCOMPARE(Settings::shared().string(SettingsKeys::appearanceMode), QStringLiteral("dark"));
        QCOMPARE(checkedSegments(b), QStringList{"Dark"});
        // The segments act as an exclusive group, so clicking the checked one does not uncheck it.
        a.themeSegments().at(2)->click(); // choosing it again keeps it chosen
        QCOMPARE(checkedSegments(a), QStringList{"Dark"});
        // "Auto" stores "system", and view a follows the change made through b.
        b.themeSegments().at(0)->click();
        QCOMPARE(Settings::shared().string(SettingsKeys::appearanceMode), QStringLiteral("system"));
        QCOMPARE(checkedSegments(a), QStringList{"Auto"});
    }

    void translucencyPercent_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        // The percentage is truncated, not rounded, so 0.999 shows as 99%.
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("0.5") << 0.5 << "50%";
        QTest::newRow("0.999") << 0.999 << "99%";
        QTest::newRow("1") << 1.0 << "100%";
    }

    void translucencyPercent()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        SettingsView view;
        Settings::shared().setReal(SettingsKeys::glassTransparency, stored);
        QCOMPARE(view.translucencyValue()->text(), shown);
        // The -1 default tells an absent key apart, which shows that displaying a value never
        // rewrites it.
        QCOMPARE(Settings::shared().real(SettingsKeys::glassTransparency, -1), stored); // not written back
    }

    void translucencySliderWrites()
    {
        SettingsView view;
        // With the key absent the view shows the default of 0.5.
        QCOMPARE(view.translucencyValue()->text(), QStringLiteral("50%"));
        // A quarter of the slider's maximum stores 0.25 and shows 25%, so slider positions map
        // linearly onto 0 to 1.
        view.translucencySlider()->setValue(view.translucencySlider()->maximum() / 4);
        QCOMPARE(Settings::shared().real(SettingsKeys::glassTransparency, -1), 0.25);
        QCOMPARE(view.translucencyValue()->text(), QStringLiteral("25%"));
    }

    void typefaceEntries()
    {
        Settings::shared().setString(SettingsKeys::fontName, "SF Mono");
        SettingsView view;
        QStringList entries = comboEntries(view.typefaceBox());
        // The list starts with the "Suggested" entry and then the five. Each of the five appears
        // exactly once, so suggested families are not listed again further down.
        QCOMPARE(entries.mid(0, 6), QStringList{"Suggested"} + five);
        for (const QString &name : five)
            QCOMPARE(entries.count(name), 1);
        QCOMPARE(view.typefaceBox()->currentText(), QStringLiteral("SF Mono"));

        // An installed family outside the five: first, shown by its own name, not repeated.
        QString other;
        // Takes the last installed family that is not among the five. The test needs at least one
        // such family on the machine.
        for (const QString &f : Typeface::installedFamilies())
            if (!five.contains(f))
                other = f;
        QVERIFY(!other.isEmpty());
        // Changing the stored name rebuilds the combo, and the stored family is placed right after
        // "Suggested".
        Settings::shared().setString(SettingsKeys::fontName, other);
        entries = comboEntries(view.typefaceBox());
        QCOMPARE(entries.mid(0, 2), QStringList({"Suggested", other}));
        QCOMPARE(entries.count(other), 1);
        QCOMPARE(view.typefaceBox()->currentText(), other);
        // That family becomes the first suggestion, with its name in both of the first two fields
        // and an empty third, and it is left out of the full list so it is not duplicated.
        QCOMPARE(view.suggestedTypefaces().first(), (Typeface{other, other, QString()}));
        QVERIFY(!view.allTypefaces().contains(other));

        // Choosing an entry stores its name.
        const int georgia = view.typefaceBox()->findData("Georgia");
        QVERIFY(georgia > 0);
        view.typefaceBox()->setCurrentIndex(georgia);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to act as a
        // user's choice.
        emit view.typefaceBox()->activated(georgia);
        QCOMPARE(Settings::shared().string(SettingsKeys::fontName), QStringLiteral("Georgia"));
        // Once a suggested family is chosen, the extra entry is gone and the combo is back to the
        // five.
        QCOMPARE(comboEntries(view.typefaceBox()).mid(0, 6), QStringList{"Suggested"} + five);
    }

    void textSizeStepper()
    {
        // 17.9 is shown as "17 pt", truncated.
        Settings::shared().setReal(SettingsKeys::fontSize, 17.9);
        SettingsView view;
        QCOMPARE(view.textSizeValue()->text(), QStringLiteral("17 pt"));
        // The setting is changed after the view exists, so the stepper must read the current value
        // when clicked.
        Settings::shared().setReal(SettingsKeys::fontSize, 27);
        view.stepUp()->click();
        QCOMPARE(Settings::shared().real(SettingsKeys::fontSize, 0), 28.0);
        // 28 is the top of the range, so the up button disables there. A click on a disabled
        // button does nothing, which leaves the value at 28.
        QVERIFY(!view.stepUp()->isEnabled());
        view.stepUp()->click();
        QCOMPARE(Settings::shared().real(SettingsKeys::fontSize, 0), 28.0);
        Settings::shared().setReal(SettingsKeys::fontSize, 12);
        // From 12 one step down gives 11, the bottom of the range, and the down button disables.
        view.stepDown()->click();
        QCOMPARE(view.textSizeValue()->text(), QStringLiteral("11 pt"));
        QVERIFY(!view.stepDown()->isEnabled());
    }

    void markdownSwitch()
    {
        SettingsView view;
        // Markdown rendering is on when the key is absent.
        QVERIFY(view.markdownSwitch()->isChecked());
        view.markdownSwitch()->click();
        QCOMPARE(Settings::shared().boolean(SettingsKeys::markdownRendering, true), false);
        Settings::shared().setBoolean(SettingsKeys::markdownRendering, true);
        QVERIFY(view.markdownSwitch()->isChecked());
    }

    void abbreviatedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("home itself") << "/home/ada" << "~";
        QTest::newRow("inside") << "/home/ada/Documents/Vellomar" << "~/Documents/Vellomar";
        // The home prefix must end at a path separator, so "/home/adam" is not shortened for home
        // "/home/ada".
        QTest::newRow("sibling with the same prefix") << "/home/adam/Notes" << "/home/adam/Notes";
        QTest::newRow("elsewhere") << "/mnt/drive/Notes" << "/mnt/drive/Notes";
        QTest::newRow("empty") << "" << "";
    }

    void abbreviatedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(SettingsView::abbreviatedWithTilde(path, "/home/ada"), shown);
        // A trailing slash on the home folder gives the same result.
        QCOMPARE(SettingsView::abbreviatedWithTilde(path, "/home/ada/"), shown);
    }

    void notesFolderSection()
    {
        RecordingDesktop desktop;
        ScriptedDialogs dialogs;
        // The path is long enough that the label may shorten its middle, so only its start, its
        // end and the full tooltip are checked.
        const QString path = Paths::homeFolder() + "/Cloud/Some very long folder name for the notes/Vellomar";
        Settings::shared().setString(SettingsKeys::notesFolderPath, path);
        SettingsView view;
        view.show();
        QCOMPARE(view.folderValue()->toolTip(), path);
        QVERIFY(view.folderValue()->text().startsWith("~/"));
        QVERIFY(view.folderValue()->text().endsWith("Vellomar"));
        // isVisibleTo checks visibility against the view, so the label is hidden until the refused
        // flag is set, and it appears as soon as the flag is written.
        QVERIFY(!view.documentsRefusedLabel()->isVisibleTo(&view));
        Settings::shared().setBoolean(SettingsKeys::notesFolderDocumentsRefused, true);
        QVERIFY(view.documentsRefusedLabel()->isVisibleTo(&view));
        QCOMPARE(view.documentsRefusedLabel()->text(), SettingsView::documentsRefusedText);

        view.showInFinderButton()->click();
        // The reveal request carries the full stored path as a single-entry list.
        QCOMPARE(desktop.revealed, QList<QStringList>{{path}});
        QCOMPARE(view.changeFolderButton()->text(), QStringLiteral("Change…"));
        // A nullopt answer cancels the folder picker.
        dialogs.answerOpenPanel(std::nullopt);
        view.changeFolderButton()->click();
        QCOMPARE(dialogs.shown.size(), 1); // the flow asked for a folder; cancelled, nothing changes
        QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), path);
    }

    void intelligenceSaysTheSameWhateverTheSetting()
    {
        for (bool enabled : {true, false}) {
            Settings::shared().setBoolean(SettingsKeys::autocompleteEnabled, enabled);
            SettingsView view;
            // The text is fixed and does not depend on the autocomplete setting.
            QCOMPARE(view.intelligenceLabel()->text(), QStringLiteral("Suggestions need a Mac with Apple silicon."));
        }
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"

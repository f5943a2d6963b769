/*
 * Widget tests for TypefacePicker, driven through its accessors and the shared Settings store.
 * init() removes fontName and fontSize before each test, so a fresh picker starts from the
 * defaults, and tests that need a current font or size write Settings before building the picker.
 * shown() reads the list model back as text, with headers, tags and the check mark, so whole
 * sections compare as strings. Other tests show the window and measure geometry: the search box
 * and panel keep their heights, and on a short screen only the list gives up room.
 */
#include "app/picker/TypefacePicker.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/Layout.h"

#include <QAbstractItemModel>
#include <QFontInfo>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QSlider>
#include <QLayout>
#include <QTest>
#include <QToolButton>

namespace {
// Same suggested order the picker lists under its first header.
const QStringList five = {"New York", "SF Pro", "Georgia", "Helvetica Neue", "SF Mono"};

QStringList names(const QList<Typeface> &faces)
{
    QStringList list;
    for (const Typeface &f : faces)
        list << f.fontName;
    return list;
}

// The list as shown: "# HEADER" lines and "name [TAG] ✓" rows.
QStringList shown(const TypefacePicker &picker)
{
    QStringList lines;
    // A row is a header when KindRole says HeaderKind; other rows get their TagRole in brackets
    // only when it is non-empty, and a check mark when CheckStateRole is Checked.
    const QAbstractItemModel *model = picker.list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex i = model->index(row, 0);
        if (i.data(TypefacePicker::KindRole).toInt() == TypefacePicker::HeaderKind) {
            lines << "# " + i.data().toString();
            continue;
        }
        QString line = i.data().toString();
        if (!i.data(TypefacePicker::TagRole).toString().isEmpty())
            line += " [" + i.data(TypefacePicker::TagRole).toString() + "]";
        if (i.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            line += " ✓";
        lines << line;
    }
    return lines;
}

// An installed family that is not one of the five suggested names.
QString installedOther()
{
    // Gives an empty string when every installed family is among the five; the test using it then
    // fails on its non-empty check rather than passing on nothing.
    for (const QString &f : Typeface::installedFamilies())
        if (!five.contains(f))
            return f;
    return {};
}
} // namespace

class TestTypefacePicker : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Clearing both keys keeps one test's stored font or size from reaching the next picker.
        Settings::shared().remove(SettingsKeys::fontName);
        Settings::shared().remove(SettingsKeys::fontSize);
    }

    void suggestedFaceIsCheckedAndNotRepeated()
    {
        Settings::shared().setString(SettingsKeys::fontName, "Georgia");
        TypefacePicker picker;
        const QStringList lines = shown(picker);
        // With Georgia current, the suggested section stays at five rows in table order, only
        // Georgia is checked, and no Custom row appears.
        QCOMPARE(lines.mid(0, 6), QStringList({"# Suggested", "New York [Serif]", "SF Pro [Sans]", "Georgia [Serif] ✓",
                                               "Helvetica Neue [Sans]", "SF Mono [Mono]"}));
        QCOMPARE(lines.at(6), QStringLiteral("# All typefaces"));
        // The second section lists every installed family except the five, in installedFamilies
        // order, so no face appears under both headers.
        QStringList expectedAll;
        for (const QString &f : Typeface::installedFamilies())
            if (!five.contains(f))
                expectedAll << f;
        QCOMPARE(lines.mid(7), expectedAll);
        // Family names only: no row carries the foundry it was found under.
        const QAbstractItemModel *model = picker.list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY2(!model->index(row, 0).data().toString().contains('['),
                     qPrintable(model->index(row, 0).data().toString()));
        QCOMPARE(picker.previewSample()->text(), TypefacePicker::sampleSentence);
    }

    void textSizesAreLogicalPixels()
    {
        // Sizes are logical pixels: the sample at 18, the
        // size row's small and large "A" at 13 and 21, whatever the DPI.
        TypefacePicker picker;
        QCOMPARE(QFontInfo(picker.previewSample()->font()).pixelSize(), 18);
        QList<int> sizes;
        // The size row's two "A" labels are found by text among all child labels; sorting frees
        // the check from their widget order.
        for (const QLabel *label : picker.findChildren<QLabel *>())
            if (label->text() == u"A")
                sizes << QFontInfo(label->font()).pixelSize();
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, QList<int>({13, 21}));
    }

    void currentFontOutsideTheFiveStandsFirst_data()
    {
        QTest::addColumn<QString>("font");
        // An installed family outside the five and a name not installed at all must both become a
        // Custom entry.
        QTest::newRow("installed family") << installedOther();
        QTest::newRow("no such font") << QStringLiteral("Nonexistent Grotesk");
    }

    void currentFontOutsideTheFiveStandsFirst()
    {
        QFETCH(QString, font);
        QVERIFY(!font.isEmpty());
        Settings::shared().setString(SettingsKeys::fontName, font);
        TypefacePicker picker;
        const QStringList lines = shown(picker);
        // The current font stands first under Suggested, tagged Custom and checked, appears only
        // once and never as a plain row below; the caption shows it upper-cased at the default 17
        // pt.
        QCOMPARE(lines.mid(0, 2), QStringList({"# Suggested", font + " [Custom] ✓"}));
        QCOMPARE(lines.count(font + " [Custom] ✓"), 1);
        QVERIFY(!lines.contains(font));
        QCOMPARE(names(picker.suggestedTypefaces()), QStringList{font} + five);
        QCOMPARE(picker.previewCaption()->text(), font.toUpper() + " · 17 PT");
        // Choosing a suggested face drops the custom entry at once.
        picker.choose("SF Pro");
        // Row 1 being New York again shows the custom row was removed, not just unchecked.
        QCOMPARE(shown(picker).at(1), QStringLiteral("New York [Serif]"));
        QCOMPARE(shown(picker).at(2), QStringLiteral("SF Pro [Sans] ✓"));
    }

    void searchFiltersBothSectionsAsTyped()
    {
        TypefacePicker picker;
        picker.setSearch("mOnO");
        QVERIFY(picker.clearButton()->isVisibleTo(&picker));
        // The suggested part keeps only SF Mono, and the all-typefaces part keeps exactly the
        // installed families containing "mono" that are not among the five.
        QCOMPARE(names(picker.filteredSuggested()), QStringList{"SF Mono"});
        for (const Typeface &f : picker.allTypefaces())
            QVERIFY2(f.display.contains("mono", Qt::CaseInsensitive), qPrintable(f.display));
        int monoFamilies = 0;
        for (const QString &f : Typeface::installedFamilies())
            monoFamilies += f.contains("mono", Qt::CaseInsensitive) && !five.contains(f);
        QCOMPARE(picker.allTypefaces().size(), monoFamilies);

        // A search with no match hides the list and shows the no-match label quoting the text
        // typed.
        picker.setSearch("zzqx");
        QVERIFY(!picker.list()->isVisibleTo(&picker));
        QVERIFY(picker.noMatchLabel()->isVisibleTo(&picker));
        QCOMPARE(picker.noMatchLabel()->text(), QStringLiteral("No typefaces match “zzqx”"));

        picker.clearButton()->click();
        QCOMPARE(picker.search(), QString());
        QVERIFY(!picker.clearButton()->isVisibleTo(&picker));
        QVERIFY(picker.list()->isVisibleTo(&picker));
        // Cleared, the model holds one header, five suggested rows, a second header and every
        // remaining family; the default font is among the five, so there is no Custom row.
        QCOMPARE(picker.list()->model()->rowCount(), 1 + 5 + 1 + int(picker.allTypefaces().size()));
    }

    // The clear button appears inside the search box without making it taller.
    void searchBoxKeepsItsHeight()
    {
        TypefacePicker picker;
        picker.show();
        // Heights are only real once the picker is shown and exposed and the layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The box is the search field's parent, which also holds the clear button; its height and
        // the list's top must not move once the button shows.
        QWidget *box = picker.searchField()->parentWidget();
        const int height = box->height();
        const int listTop = picker.list()->mapTo(&picker, QPoint(0, 0)).y();
        picker.setSearch("mono");
        QTRY_VERIFY(picker.clearButton()->isVisible());
        QCOMPARE(box->height(), height);
        QCOMPARE(picker.list()->mapTo(&picker, QPoint(0, 0)).y(), listTop);
    }

    void panelKeepsItsHeightWhateverTheSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no match") << QStringLiteral("zzqq");
        QTest::newRow("one suggested") << QStringLiteral("SF Mo");
        QTest::newRow("cleared") << QString();
    }

    void panelKeepsItsHeightWhateverTheSearch()
    {
        QFETCH(QString, search);
        TypefacePicker picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.adjustSize();
        const int height = picker.height();
        const int listTop = picker.list()->mapTo(&picker, QPoint(0, 0)).y();
        // Passing through a no-match search before the row's own text checks that the panel
        // returns to the same height whatever the previous search was.
        picker.setSearch("zzqq");
        picker.setSearch(search);
        QApplication::processEvents();
        picker.adjustSize();
        QCOMPARE(picker.height(), height);
        if (picker.noMatchLabel()->isVisibleTo(&picker)) {
            // The no-match text stands where the list stood, 20 under its top.
            QLabel *text = picker.noMatchLabel();
            QCOMPARE(text->mapTo(&picker, text->contentsRect().topLeft()).y(), listTop + 20);
        } else {
            // A visible list keeps its fixed listHeight even when only one row matches.
            QCOMPARE(picker.list()->height(), TypefacePicker::listHeight);
            QCOMPARE(picker.list()->mapTo(&picker, QPoint(0, 0)).y(), listTop);
        }
    }

    // A screen too short for the whole panel: the list gives up the
    // difference, down to three rows, and nothing else is squeezed.
    void listGivesWayOnAShortScreen_data()
    {
        QTest::addColumn<int>("shortBy");
        QTest::addColumn<int>("list");
        QTest::newRow("room enough") << -50 << int(TypefacePicker::listHeight);
        QTest::newRow("exactly") << 0 << int(TypefacePicker::listHeight);
        QTest::newRow("short by 80") << 80 << TypefacePicker::listHeight - 80;
        QTest::newRow("far too short") << 1000 << int(TypefacePicker::listMinimumHeight);
    }

    void listGivesWayOnAShortScreen()
    {
        QFETCH(int, shortBy);
        QFETCH(int, list);
        TypefacePicker picker;
        // natural is the layout height at panelWidth with no limit; limitHeight takes the room
        // available, and the list alone absorbs any shortfall. Short by 80, the list is listHeight
        // − 80 and the picker natural − 80; short by 1000, the list stops at listMinimumHeight and
        // the panel stays taller than the limit.
        const int natural = picker.layout()->totalHeightForWidth(TypefacePicker::panelWidth);
        picker.limitHeight(natural - shortBy);
        // Resizing to the layout's new total height makes the window take the limited size before
        // it is shown.
        picker.resize(TypefacePicker::panelWidth, picker.layout()->totalHeightForWidth(TypefacePicker::panelWidth));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.list()->height(), list);
        QCOMPARE(picker.height(), natural - (TypefacePicker::listHeight - list));
        // Layout::faults must report nothing for the squeezed panel.
        const QStringList faults = Layout::faults(&picker);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Room again: the list is whole again.
        picker.limitHeight(natural);
        // Raising the limit back to natural restores the list's full minimum height.
        QCOMPARE(picker.list()->minimumHeight(), int(TypefacePicker::listHeight));
    }

    void rowClickStoresTheNameAndKeepsTheSearch()
    {
        TypefacePicker picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setSearch("georg");
        QListView *list = picker.list();
        // With "georg" typed, row 0 is the Suggested header and row 1 is Georgia.
        const QModelIndex georgia = list->model()->index(1, 0);
        QCOMPARE(georgia.data().toString(), QStringLiteral("Georgia"));
        // A real click on the row stores the name, leaves the search text as typed, and the same
        // row then shows Georgia checked.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(georgia).center());
        QCOMPARE(Settings::shared().string(SettingsKeys::fontName), QStringLiteral("Georgia"));
        QCOMPARE(picker.search(), QStringLiteral("georg"));
        QCOMPARE(shown(picker).at(1), QStringLiteral("Georgia [Serif] ✓"));
    }

    void sizeShowsTheWholeNumberAndTheSliderWrites()
    {
        Settings::shared().setReal(SettingsKeys::fontSize, 17.9);
        TypefacePicker picker;
        // 17.9 shows truncated to 17 in both caption and label, and the slider spans 11 to 28.
        QCOMPARE(picker.previewCaption()->text(), QStringLiteral("NEW YORK · 17 PT"));
        QCOMPARE(picker.sizeLabel()->text(), QStringLiteral("17 pt"));
        QCOMPARE(picker.sizeSlider()->minimum(), 11);
        QCOMPARE(picker.sizeSlider()->maximum(), 28);
        // Showing the setting does not write it back.
        QCOMPARE(Settings::shared().real(SettingsKeys::fontSize, 0), 17.9);
        // Moving the slider writes the value to Settings, and writing Settings directly moves the
        // slider and updates the caption, so the picker follows the store both ways.
        picker.sizeSlider()->setValue(24);
        QCOMPARE(Settings::shared().real(SettingsKeys::fontSize, 0), 24.0);
        QCOMPARE(picker.sizeLabel()->text(), QStringLiteral("24 pt"));
        Settings::shared().setReal(SettingsKeys::fontSize, 12);
        QCOMPARE(picker.sizeSlider()->value(), 12);
        QCOMPARE(picker.previewCaption()->text(), QStringLiteral("NEW YORK · 12 PT"));
    }

    void doneAsksToClose()
    {
        TypefacePicker picker;
        QSignalSpy dismiss(&picker, &TypefacePicker::dismissRequested);
        QCOMPARE(picker.doneButton()->text(), QStringLiteral("Done"));
        // Clicking Done emits dismissRequested exactly once and leaves the panel at panelWidth.
        picker.doneButton()->click();
        QCOMPARE(dismiss.count(), 1);
        QCOMPARE(picker.width(), TypefacePicker::panelWidth);
    }
};

QTEST_MAIN(TestTypefacePicker)
#include "tst_typefacepicker.moc"

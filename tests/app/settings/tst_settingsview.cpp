/*
 * Checks the settings form: each control reads from and writes to the shared Settings store, and
 * repaints when that store or the application palette changes. init removes the listed keys before
 * each test, and cleanup restores the light palette that several scheme tests replace. Pixel
 * checks grab a child's region from the whole view, so parent backgrounds count, and then compare
 * contrast and luma through the Pixels helpers. Some tests open two views to show that a change
 * made in one reaches the other through the store.
 */
#include "app/settings/SettingsView.h"
#include "app/common/ElidingComboBox.h"
#include "app/common/ElidingLabel.h"
#include "app/shell/VellomarApp.h"
#include "platform/Paths.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/FakeCompositor.h"
#include "support/Layout.h"
#include "support/OpenerScript.h"
#include "support/Pixels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {
// Returns the texts of the theme segments that are checked. The list is empty when the stored mode
// matches none of them.
QStringList checkedSegments(const SettingsView &view)
{
    QStringList list;
    for (QAbstractButton *b : view.themeSegments())
        if (b->isChecked())
            list << b->text();
    return list;
}

// Returns every row's text in index order, with separator rows included as empty strings.
QStringList comboEntries(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The suggested families, in the order expected right after the "Suggested" heading.
const QStringList five = {"New York", "SF Pro", "Georgia", "Helvetica Neue", "SF Mono"};

QPalette schemePalette(const QString &scheme)
{
    // Any scheme other than "dark" gives the light palette.
    return scheme == "dark" ? VellomarApp::darkPalette() : VellomarApp::lightPalette();
}

// What a child of the view looks like where it stands, its parents'
// backgrounds included.
QImage shotOf(SettingsView &view, QWidget *child)
{
    // Maps the child's top-left corner into view coordinates and grabs that rectangle from the
    // view. The image therefore also shows what the parents paint behind the child.
    return view.grab(QRect(child->mapTo(&view, QPoint(0, 0)), child->size())).toImage();
}
} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Clears these keys before each test so a value stored by an earlier test cannot leak into
        // the next. For example, a font size left at 28 would disable the step-up button.
        for (const QString &key : {SettingsKeys::appearanceMode, SettingsKeys::glassTransparency, SettingsKeys::fontName,
                                   SettingsKeys::fontSize, SettingsKeys::markdownRendering,
                                   SettingsKeys::notesFolderPath, SettingsKeys::notesFolderDocumentsRefused})
            Settings::shared().remove(key);
    }

    void themeSegmentsInEveryWindow()
    {
        SettingsView a, b;
        // A fresh view takes exactly the fixed form width.
        QCOMPARE(a.width(), SettingsView::formWidth);
        QStringList titles;
        for (QAbstractButton *s : a.themeSegments())
            titles << s->text();
        QCOMPARE(titles, QStringList({"Auto", "Light", "Dark"}));
        QCOMPARE(checkedSegments(a), QStringList{"Light"}); // the default
        // Stored text is compared case-sensitively: "Dark" is no known mode, so no segment is
        // checked.
        Settings::shared().setString(SettingsKeys::appearanceMode, "Dark");
        QCOMPARE(checkedSegments(a), QStringList{});
        a.themeSegments().at(2)->click();
        // Clicking stores the lower-case raw value, not the segment's title.
        QCOMPARE(Settings::shared().string(SettingsKeys::appearanceMode), QStringLiteral("dark"));
        // The second view, made before the click, follows the shared store.
        QCOMPARE(checkedSegments(b), QStringList{"Dark"});
        a.themeSegments().at(2)->click(); // choosing it again keeps it chosen
        QCOMPARE(checkedSegments(a), QStringList{"Dark"});
        b.themeSegments().at(0)->click();
        // Auto stores "system", and the other window follows it.
        QCOMPARE(Settings::shared().string(SettingsKeys::appearanceMode), QStringLiteral("system"));
        QCOMPARE(checkedSegments(a), QStringList{"Auto"});
    }

    void translucencyPercent_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("0.5") << 0.5 << "50%";
        // The percentage is truncated, not rounded: 0.999 times 100 is 99.9, which is shown as
        // 99%.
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
        // Showing the value must not write it back. The default of -1 would appear only if the key
        // had gone.
        QCOMPARE(Settings::shared().real(SettingsKeys::glassTransparency, -1), stored); // not written back
    }

    void translucencySliderWrites()
    {
        SettingsView view;
        QCOMPARE(view.translucencyValue()->text(), QStringLiteral("50%"));
        // A quarter of the slider's range stores 0.25, so the stored value is the position divided
        // by the maximum.
        view.translucencySlider()->setValue(view.translucencySlider()->maximum() / 4);
        QCOMPARE(Settings::shared().real(SettingsKeys::glassTransparency, -1), 0.25);
        QCOMPARE(view.translucencyValue()->text(), QStringLiteral("25%"));
    }

    void typefaceEntries()
    {
        Settings::shared().setString(SettingsKeys::fontName, "SF Mono");
        SettingsView view;
        QStringList entries = comboEntries(view.typefaceBox());
        // The menu starts with the "Suggested" heading followed by the five in that order. The
        // counts below check that each name appears only once across the whole menu.
        QCOMPARE(entries.mid(0, 6), QStringList{"Suggested"} + five);
        for (const QString &name : five)
            QCOMPARE(entries.count(name), 1);
        // Family names only, once each: no row carries a foundry.
        QStringList rows = entries;
        // Separator rows have empty text, so they are dropped before the name checks.
        rows.removeAll(QString()); // the separators
        for (const QString &row : rows)
            QVERIFY2(!row.contains('['), qPrintable(row));
        // A set as large as the list proves that no name repeats.
        QCOMPARE(QSet<QString>(rows.cbegin(), rows.cend()).size(), rows.size());
        QCOMPARE(view.typefaceBox()->currentText(), QStringLiteral("SF Mono"));

        // An installed family outside the five: first, shown by its own name, not repeated.
        QString other;
        // Takes the last installed family that is not among the five. The test needs at least one
        // such family.
        for (const QString &f : Typeface::installedFamilies())
            if (!five.contains(f))
                other = f;
        QVERIFY(!other.isEmpty());
        // Changing the stored name while the view is open rebuilds the menu, putting that family
        // first under the heading.
        Settings::shared().setString(SettingsKeys::fontName, other);
        entries = comboEntries(view.typefaceBox());
        QCOMPARE(entries.mid(0, 2), QStringList({"Suggested", other}));
        QCOMPARE(entries.count(other), 1);
        QCOMPARE(view.typefaceBox()->currentText(), other);
        // The stored family leads the suggested list and is kept out of the full list, so it
        // appears only once.
        QCOMPARE(view.suggestedTypefaces().first(), (Typeface{other, other, QString()}));
        QVERIFY(!view.allTypefaces().contains(other));

        // Choosing an entry stores its name.
        const int georgia = view.typefaceBox()->findData("Georgia");
        QVERIFY(georgia > 0);
        view.typefaceBox()->setCurrentIndex(georgia);
        // setCurrentIndex alone does not emit activated, which is the signal a user's pick sends,
        // so it is emitted by hand.
        emit view.typefaceBox()->activated(georgia);
        QCOMPARE(Settings::shared().string(SettingsKeys::fontName), QStringLiteral("Georgia"));
        // Once Georgia, one of the five, is stored, the extra leading row disappears and the menu
        // returns to the suggested five.
        QCOMPARE(comboEntries(view.typefaceBox()).mid(0, 6), QStringList{"Suggested"} + five);
    }

    void textSizeStepper()
    {
        // 17.9 is shown as 17 pt because the size is truncated for display.
        Settings::shared().setReal(SettingsKeys::fontSize, 17.9);
        SettingsView view;
        QCOMPARE(view.textSizeValue()->text(), QStringLiteral("17 pt"));
        // Stepping up from 27 reaches 28, the top. After that step-up is disabled and a further
        // click changes nothing.
        Settings::shared().setReal(SettingsKeys::fontSize, 27);
        view.stepUp()->click();
        QCOMPARE(Settings::shared().real(SettingsKeys::fontSize, 0), 28.0);
        QVERIFY(!view.stepUp()->isEnabled());
        view.stepUp()->click();
        QCOMPARE(Settings::shared().real(SettingsKeys::fontSize, 0), 28.0);
        // From 12, one step down gives 11, the bottom, so step-down is disabled.
        Settings::shared().setReal(SettingsKeys::fontSize, 12);
        view.stepDown()->click();
        QCOMPARE(view.textSizeValue()->text(), QStringLiteral("11 pt"));
        QVERIFY(!view.stepDown()->isEnabled());
    }

    void markdownSwitch()
    {
        SettingsView view;
        // Markdown rendering is on by default.
        QVERIFY(view.markdownSwitch()->isChecked());
        view.markdownSwitch()->click();
        QCOMPARE(Settings::shared().boolean(SettingsKeys::markdownRendering, true), false);
        // A value stored elsewhere is picked up by the open view.
        Settings::shared().setBoolean(SettingsKeys::markdownRendering, true);
        QVERIFY(view.markdownSwitch()->isChecked());
    }

    void abbreviatedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("home itself") << "/home/ada" << "~";
        QTest::newRow("inside") << "/home/ada/Documents/Vellomar" << "~/Documents/Vellomar";
        // A path that shares the home's text but not its folder boundary keeps its full form.
        QTest::newRow("sibling with the same prefix") << "/home/adam/Notes" << "/home/adam/Notes";
        QTest::newRow("elsewhere") << "/mnt/drive/Notes" << "/mnt/drive/Notes";
        // An empty path gives an empty result.
        QTest::newRow("empty") << "" << "";
    }

    void abbreviatedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(SettingsView::abbreviatedWithTilde(path, "/home/ada"), shown);
        // Each row is checked against the home both with and without a trailing slash, and both
        // must give the same result.
        QCOMPARE(SettingsView::abbreviatedWithTilde(path, "/home/ada/"), shown);
    }

    void notesFolderSection()
    {
        RecordingDesktop desktop;
        ScriptedDialogs dialogs;
        // The path is long enough to be elided within the form's width.
        const QString path = Paths::homeFolder() + "/Cloud/Some very long folder name for the notes/Vellomar";
        Settings::shared().setString(SettingsKeys::notesFolderPath, path);
        SettingsView view;
        view.show();
        // The tooltip carries the full path, whatever the label shows.
        QCOMPARE(view.folderValue()->toolTip(), path);
        QVERIFY(view.folderValue()->text().startsWith("~/"));
        QVERIFY(view.folderValue()->text().endsWith("Vellomar"));
        // Shortened in the middle where it does not fit: both ends stay.
        auto *folder = qobject_cast<ElidingLabel *>(view.folderValue());
        QVERIFY(folder);
        // shownText is what is drawn after eliding, while text holds the whole abbreviated value.
        QVERIFY(folder->shownText().startsWith("~/"));
        QVERIFY(folder->shownText().endsWith("Vellomar"));
        // The refusal note stays hidden until its key is set, and then appears without rebuilding
        // the view.
        QVERIFY(!view.documentsRefusedLabel()->isVisibleTo(&view));
        Settings::shared().setBoolean(SettingsKeys::notesFolderDocumentsRefused, true);
        QVERIFY(view.documentsRefusedLabel()->isVisibleTo(&view));
        QCOMPARE(view.documentsRefusedLabel()->text(),
                 QStringLiteral("Vellomar could not use your Documents folder, so your notes are in its data folder. "
                                "Choose Change… to pick another one."));

        QCOMPARE(view.showInFinderButton()->text(), QStringLiteral("Open Folder"));
        view.showInFinderButton()->click();
        // The desktop recorded one reveal of the exact stored path, and no dialog was needed.
        QCOMPARE(desktop.revealed, QList<QStringList>{{path}});
        QVERIFY(dialogs.shown.isEmpty());
        // No file manager: an alert gives the folder's path.
        desktop.revealAnswer = false;
        view.showInFinderButton()->click();
        // There is one alert, and its informative text ends with a line holding the path.
        QCOMPARE(dialogs.alerts().size(), 1);
        QVERIFY(dialogs.alerts().first().informativeText.endsWith("\n" + path));
        // Also when the desktop's opener runs but nothing opens the folder
        // (xdg-open exits 3).
        {
            OpenerScript opener(3);
            Desktop failing(opener.program());
            Desktop::setCurrent(&failing);
            view.showInFinderButton()->click();
            // The opener's result arrives later, so the alert count is polled.
            QTRY_COMPARE(dialogs.alerts().size(), 2);
            QVERIFY(dialogs.alerts().at(1).informativeText.endsWith("\n" + path));
            // The script ran exactly once for the one click.
            QCOMPARE(opener.runs().size(), 1);
        }
        Desktop::setCurrent(&desktop);
        // Earlier records are cleared so the next count covers only the folder change.
        dialogs.shown.clear();
        QCOMPARE(view.changeFolderButton()->text(), QStringLiteral("Change…"));
        // The queued answer cancels the panel.
        dialogs.answerOpenPanel(std::nullopt);
        view.changeFolderButton()->click();
        QCOMPARE(dialogs.shown.size(), 1); // the flow asked for a folder; cancelled, nothing changes
        QCOMPARE(Settings::shared().string(SettingsKeys::notesFolderPath), path);
    }

    // A folder's name is the file system's text: shown as it stands, in the
    // value and in its tooltip, whatever markup it looks like.
    void notesFolderNameIsPlainText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold tag") << "<b>Bold</b> notes";
        QTest::newRow("link and image") << "<a href=\"file:///etc\">x</a><img src=\"/x.png\">";
        QTest::newRow("entity") << "Tom &amp; Jerry";
        QTest::newRow("plain") << "Notes";
    }

    void notesFolderNameIsPlainText()
    {
        QFETCH(QString, name);
        // The name is a single path component under home, so the label should read "~/" followed
        // by the name unchanged.
        const QString path = Paths::homeFolder() + u'/' + name;
        Settings::shared().setString(SettingsKeys::notesFolderPath, path);
        SettingsView view;
        view.show();
        QLabel *value = view.folderValue();
        QCOMPARE(value->text(), QStringLiteral("~/") + name);
        // Passes when the label is plain text, or when its text would not be taken as markup
        // anyway.
        QVERIFY(value->textFormat() == Qt::PlainText || !Qt::mightBeRichText(value->text()));
        // A tooltip is read as markup when it looks like markup.
        const QString tip = value->toolTip();
        QTextDocument shown;
        // Reads the tooltip the way a tooltip is interpreted, so the result must still equal the
        // raw path. Read as markup, "Tom &amp; Jerry" would come back as "Tom & Jerry" and fail.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), path);
    }

    void cleanup()
    {
        // Scheme tests replace the application palette, so this restores the light one after every
        // test.
        QApplication::setPalette(VellomarApp::lightPalette());
    }

    void schemes_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    // Runs the test once for each scheme.
    void stepperEndLooksDisabled_data() { schemes_data(); }

    void stepperEndLooksDisabled()
    {
        QFETCH(QString, scheme);
        QApplication::setPalette(schemePalette(scheme));
        // 28 is the top size, so step-up is disabled and step-down enabled.
        Settings::shared().setReal(SettingsKeys::fontSize, 28);
        SettingsView view;
        view.show();
        QVERIFY(!view.stepUp()->isEnabled());
        QVERIFY(view.stepDown()->isEnabled());
        // Ink contrast is measured inside the button, inset 3 pixels horizontally and 2 vertically
        // to leave out its edge.
        const int up = Pixels::inkContrast(shotOf(view, view.stepUp()), view.stepUp()->rect().adjusted(3, 2, -3, -2));
        const int down =
            Pixels::inkContrast(shotOf(view, view.stepDown()), view.stepDown()->rect().adjusted(3, 2, -3, -2));
        // The disabled button's contrast must be below 70% of the enabled one's. With down at 100,
        // up must be 69 or less.
        QVERIFY2(up * 10 < down * 7, qPrintable(QStringLiteral("%1 against %2").arg(up).arg(down)));
    }

    void themeSegmentsRepaintWithTheScheme_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("light to dark") << "light" << "dark";
        QTest::newRow("dark to light") << "dark" << "light";
    }

    void themeSegmentsRepaintWithTheScheme()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QApplication::setPalette(schemePalette(from));
        Settings::shared().setString(SettingsKeys::appearanceMode, from);
        SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The palette and the stored mode change after the window is shown, and processEvents lets
        // the view repaint.
        QApplication::setPalette(schemePalette(to));
        Settings::shared().setString(SettingsKeys::appearanceMode, to);
        QApplication::processEvents();
        const QPalette now = schemePalette(to);
        QAbstractButton *unchosen = view.themeSegments().at(0); // "Auto"
        QVERIFY(!unchosen->isChecked());
        const QImage shot = shotOf(view, unchosen);
        const QRect inside = unchosen->rect().adjusted(3, 3, -3, -3);
        // The unchosen segment's background must be within 16 luma of the new palette's button
        // colour, showing that it repainted rather than keeping the old scheme.
        const int ground = Pixels::luma(Pixels::background(shot, inside));
        QVERIFY2(std::abs(ground - Pixels::luma(now.color(QPalette::Button).rgb())) <= 16,
                 qPrintable(QStringLiteral("segment %1, button %2").arg(ground).arg(
                     Pixels::luma(now.color(QPalette::Button).rgb()))));
        QVERIFY(Pixels::inkContrast(shot, inside) >= 80); // its title reads
    }

    void markdownBoxShowsWhenOff_data() { schemes_data(); }

    void markdownBoxShowsWhenOff()
    {
        QFETCH(QString, scheme);
        QApplication::setPalette(schemePalette(scheme));
        Settings::shared().setBoolean(SettingsKeys::markdownRendering, false);
        SettingsView view;
        view.show();
        // With rendering off, the switch's box must still stand out, with a contrast of at least
        // 60 over its whole rectangle.
        QVERIFY(!view.markdownSwitch()->isChecked());
        QCheckBox *box = view.markdownSwitch();
        const QImage shot = shotOf(view, box);
        QVERIFY2(Pixels::inkContrast(shot, box->rect()) >= 60,
                 qPrintable(QString::number(Pixels::inkContrast(shot, box->rect()))));
    }

    // Only blur behind the window makes translucency readable: a compositor
    // that merely composites leaves the row off, and the row follows the
    // desktop while the window is open.
    void translucencyFollowsTheDesktopsBlur()
    {
        // Starts with a compositor that does not blur.
        FakeCompositor compositor(FakeCompositor::Desktop::NoBlur);
        SettingsView view;
        view.show();
        QVERIFY(!view.translucencySlider()->isEnabled());
        QVERIFY(view.translucencyCaption()->isVisible());
        QCOMPARE(view.translucencyCaption()->text(), SettingsView::noBlurText);

        // The compositor changes while the view is open, and the row follows without a new view.
        compositor.become(FakeCompositor::Desktop::Blur);
        QVERIFY(view.translucencySlider()->isEnabled());
        QVERIFY(view.translucencyTitle()->isEnabled());
        QVERIFY(!view.translucencyCaption()->isVisible());

        // Having no compositor at all behaves like having no blur.
        compositor.become(FakeCompositor::Desktop::NoCompositor);
        QVERIFY(!view.translucencySlider()->isEnabled());
        QVERIFY(view.translucencyCaption()->isVisible());
    }

    void translucencyNeedsACompositor_data() { schemes_data(); }

    void translucencyNeedsACompositor()
    {
        QFETCH(QString, scheme);
        QApplication::setPalette(schemePalette(scheme));
        // The offscreen platform has no compositor, like a bare X server.
        SettingsView view;
        view.show();
        QVERIFY(!view.translucencySlider()->isEnabled());
        QCOMPARE(view.translucencyValue()->text(), QStringLiteral("50%")); // the setting is still shown
        // The title and the value read as off: drawn in the disabled text
        // colour, fainter than the same labels when on.
        const QColor off = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        for (QLabel *label : {view.translucencyTitle(), view.translucencyValue()}) {
            QVERIFY(!label->isEnabled());
            // Each label's disabled colour is that disabled text colour and its active colour
            // differs, so the dimming comes from the label being disabled.
            QCOMPARE(label->palette().color(QPalette::Disabled, label->foregroundRole()), off);
            QVERIFY(label->palette().color(QPalette::Active, label->foregroundRole()) != off);
        }
        // The reason stands under the slider, not only in a tooltip.
        QLabel *caption = view.translucencyCaption();
        QVERIFY(caption->isVisible());
        QVERIFY(caption->isEnabled());
        QCOMPARE(caption->text(), QStringLiteral("Needs a desktop that blurs behind windows."));
        // The caption's top is at or below the slider's bottom, both measured in view coordinates.
        QVERIFY(caption->mapTo(&view, QPoint(0, 0)).y() >= view.translucencySlider()->mapTo(&view, QPoint(0, 0)).y()
                                                                + view.translucencySlider()->height());
        // The label is at least as tall as its wrapped text needs at its current width.
        QVERIFY(caption->height() >= caption->heightForWidth(caption->width())); // not cut
        // It looks off too: no part of it in the accent colour.
        const QImage shot = shotOf(view, view.translucencySlider());
        const QColor accent = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        int accented = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A pixel counts as accented when its red, green and blue differ from the
                // highlight colour by less than 60 in total. For example, differences of 20, 20
                // and 19 sum to 59 and count.
                accented += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                        + std::abs(c.blue() - accent.blue())
                    < 60;
            }
        QCOMPARE(accented, 0);
    }

    void typefaceMenuIsCapped()
    {
        SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QComboBox *box = view.typefaceBox();
        // More than 14 entries are needed so that a cap of 13 rows can take effect.
        QVERIFY(box->count() > 14); // enough names to need capping
        box->showPopup();
        QAbstractItemView *list = box->view();
        // The popup opens asynchronously, so its visibility is polled.
        QTRY_VERIFY(list->isVisible());
        const int row = list->sizeHintForRow(1);
        QVERIFY(row > 0);
        // The popup window may be at most 13 rows tall. For example, with rows of 20 pixels it may
        // be no more than 260.
        QVERIFY2(list->window()->height() <= 13 * row,
                 qPrintable(QStringLiteral("%1 for rows of %2").arg(list->window()->height()).arg(row)));
        box->hidePopup();
    }

    // The closed typeface menu is as wide on every machine: neither the
    // families installed nor a long stored name widen it (and with it the
    // form); the long name is shortened there and whole in the open menu.
    void typefaceBoxKeepsItsWidth()
    {
        SettingsView usual;
        usual.show();
        QVERIFY(QTest::qWaitForWindowExposed(&usual));
        // The size hint and width come from a view made with the default name and serve as the
        // reference.
        const QSize least = usual.typefaceBox()->minimumSizeHint();
        const int width = usual.typefaceBox()->width();
        // A window made while the stored name is the longest entry, as a
        // long installed family's name would be.
        const QString name = QStringLiteral("A Family Whose Name Is Longer Than Any Menu Would Show");
        Settings::shared().setString(SettingsKeys::fontName, name);
        SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QComboBox *box = view.typefaceBox();
        QCOMPARE(box->currentText(), name);
        // The long name leaves both the size hint and the width unchanged.
        QCOMPARE(box->minimumSizeHint(), least);
        QCOMPARE(box->width(), width);
        auto *eliding = qobject_cast<ElidingComboBox *>(box);
        QVERIFY(eliding);
        // The closed box shows a shortened text.
        QVERIFY2(eliding->shownText().endsWith(QChar(0x2026)), qPrintable(eliding->shownText()));
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // The open list's viewport is wide enough for the whole name.
        QVERIFY(box->view()->viewport()->width() >= box->fontMetrics().horizontalAdvance(name));
        box->hidePopup();
    }

    void intelligenceSaysTheSameWhateverTheSetting()
    {
        // Both values of the setting give the same label text.
        for (bool enabled : {true, false}) {
            Settings::shared().setBoolean(SettingsKeys::autocompleteEnabled, enabled);
            SettingsView view;
            QCOMPARE(view.intelligenceLabel()->text(), QStringLiteral("Suggestions need a Mac with Apple silicon."));
        }
    }

    // The window as the application opens it, at whatever scale the screen
    // has (also run with QT_SCALE_FACTOR 1.5 and 2): tall enough for every
    // row, the two-line caption included, and no shorter when asked to be.
    void wholeAtTheScreenScale()
    {
        // Opens the settings window through the application, as the app itself does, so the real
        // layout and screen scale apply.
        VellomarApp app;
        app.openWindow(QStringLiteral("settings"));
        QWidget *window = app.settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Any faults found are joined one per line into the failure message.
        const QStringList faults = Layout::faults(window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The window's height is exactly what its layout needs at its width.
        QCOMPARE(window->height(), window->layout()->totalHeightForWidth(window->width()));
        const QSize opened = window->size();
        // A request for half the height is undone: once events are processed, the window is back
        // to its opened size.
        window->resize(opened.width(), opened.height() / 2);
        QApplication::processEvents();
        QCOMPARE(window->size(), opened);
        QVERIFY(Layout::faults(window).isEmpty());
        // A text that appears later makes the window taller, not the form
        // tighter.
        Settings::shared().setBoolean(SettingsKeys::notesFolderDocumentsRefused, true);
        // The window's height is polled until the note makes it grow.
        QTRY_VERIFY(window->height() > opened.height());
        QCOMPARE(window->height(), window->layout()->totalHeightForWidth(window->width()));
        const QStringList later = Layout::faults(window);
        QVERIFY2(later.isEmpty(), qPrintable(later.join(QLatin1Char('\n'))));
    }

    // The folder buttons leave room around their texts, however long.
    void folderButtonsArePadded()
    {
        SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Each button must be at least 24 pixels wider than its text's advance.
        for (QPushButton *button : {view.showInFinderButton(), view.changeFolderButton()})
            QVERIFY2(button->width() - button->fontMetrics().horizontalAdvance(button->text()) >= 24,
                     qPrintable(button->text() + ": " + QString::number(button->width())));
    }
};

// QTEST_MAIN creates the QApplication that widget tests need.
QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"

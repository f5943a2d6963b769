/*
 * Exercises the main window the application builds and its menu bar, from the screen shown while
 * the notes folder is missing through commands, export, layout, appearance and updates. The
 * helpers at the top build a window around a ContentView, with or without shared WindowCommands,
 * and find a menu item by its text in a breadth-first walk of a menu bar and its submenus. The
 * tests share state through Settings::shared(), FileStorageService::shared() and
 * SuggestionHint::shared(), so a key one test writes is still there for the tests after it unless
 * removed, and several tests remove or reset what they changed at their end. Test functions run in
 * declaration order, which missingFolderShowsLocateViewUntilResolved relies on to choose the notes
 * folder before anything else does.
 */
#include "app/shell/BackdropView.h"
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/ShortcutsView.h"
#include "app/sidebar/SidebarView.h"
#include "app/update/UpdaterController.h"
#include "app/shell/VellomarApp.h"
#include "app/shell/WindowAccessor.h"
#include "app/shell/WindowCommands.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "editor/FindBar.h"
#include "notes/storage/FileStorageService.h"
#include "app/settings/LocateFolderView.h"
#include "notes/model/NotesManager.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/FeedServer.h"
#include "support/FontTraits.h"
#include "support/Layout.h"
#include "support/OpenerScript.h"
#include "support/Pixels.h"
#include "suggestions/SuggestionHint.h"
#include "app/footer/FooterView.h"
#include "app/shell/GlassPill.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window holding one content view, as the application builds it, with
// the menu commands given.
std::unique_ptr<QMainWindow> makeWindow(WindowCommands *commands = nullptr)
{
    // The window owns the content view through Qt's parent-child ownership; commands is passed on
    // as given and stays null for tests that need no menu commands.
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new ContentView(window.get(), commands));
    window->resize(900, 700);
    return window;
}

// Assumes the central widget is the ContentView that makeWindow or the application set.
ContentView *contentOf(QMainWindow *window)
{
    return static_cast<ContentView *>(window->centralWidget());
}

QList<QAction *> itemsOf(QMenu *menu)
{
    return menu->actions();
}

// Separators show as "---", so an expected list also marks where a menu's groups split.
QStringList titlesOf(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return titles;
}

// Walks each top-level menu breadth-first, queuing submenus behind the items of the menu being
// read, and returns the first action whose text matches; the top-level actions themselves are
// never compared, and null comes back when no menu holds the title.
QAction *findItem(QMenuBar *bar, const QString &title)
{
    for (QAction *top : bar->actions()) {
        QList<QMenu *> menus{top->menu()};
        while (!menus.isEmpty()) {
            QMenu *menu = menus.takeFirst();
            // A top-level action without a menu puts null in the queue, which is skipped here.
            if (!menu)
                continue;
            for (QAction *action : menu->actions()) {
                if (action->text() == title)
                    return action;
                if (action->menu())
                    menus << action->menu();
            }
        }
    }
    return nullptr;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once before every test; the About test expects this version in its text, and the
        // update check near the end is served a feed of the same version.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    }

    // Runs first, before anything else decides the notes folder.
    void missingFolderShowsLocateViewUntilResolved()
    {
        // A path under the home folder that no test has made, so storage reports the folder as
        // missing.
        const QString folder = QDir::home().filePath(QStringLiteral("Unplugged/Notes"));
        Settings::shared().setString(SettingsKeys::notesFolderPath, folder);
        QVERIFY(FileStorageService::shared().folderState().isMissing());

        auto window = makeWindow();
        window->show();
        ContentView *content = contentOf(window.get());
        // While the folder is missing the content view reports its path and shows the locate view
        // instead of a main view.
        QCOMPARE(content->missingFolder(), std::optional<QString>(folder));
        QVERIFY(content->locateFolderView());
        QVERIFY(!content->mainView());

        // Still missing: stays.
        content->locateFolderView()->tryAgain();
        QVERIFY(!content->mainView());

        // Making the folder with one note in it lets the next tryAgain succeed.
        QVERIFY(QDir().mkpath(folder));
        QFile note(folder + QStringLiteral("/Kept.md"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("Kept\n");
        note.close();
        content->locateFolderView()->tryAgain();
        // The main view exists as soon as tryAgain returns, while the locate view goes only on a
        // later turn of the event loop, hence the retried check.
        QVERIFY(content->mainView());
        QVERIFY(!content->missingFolder());
        QTRY_VERIFY(!content->locateFolderView());
        NotesManager *model = content->mainView()->notesManager();
        QVERIFY(model);
        // The model loaded exactly the one file, with its trailing newline kept in the content.
        QCOMPARE(model->notes().size(), 1);
        QCOMPARE(model->notes().first().content.toString(), QStringLiteral("Kept\n"));
    }

    void commandsReachEveryMainWindow()
    {
        // Both windows get the same WindowCommands, so a single trigger reaches each window's
        // model.
        WindowCommands commands;
        auto first = makeWindow(&commands);
        auto second = makeWindow(&commands);
        first->show();
        second->show();
        NotesManager *a = contentOf(first.get())->mainView()->notesManager();
        NotesManager *b = contentOf(second.get())->mainView()->notesManager();
        QVERIFY(a && b && a != b);
        const qsizetype before = a->notes().size();
        const qsizetype beforeB = b->notes().size();

        commands.newNote()->trigger();
        QCOMPARE(a->notes().size(), before + 1);
        QCOMPARE(b->notes().size(), beforeB + 1);
        QVERIFY(a->currentNote()->content.isEmpty());
        // Each window made a note of its own rather than the two sharing one.
        QVERIFY(a->currentNote()->id != b->currentNote()->id);

        // Reveal shows the current note's file in the notes folder.
        RecordingDesktop desktop;
        contentOf(first.get())->mainView()->revealCurrentNote();
        // The RecordingDesktop made just above collects what is revealed and trashed while it
        // exists; these checks read its lists.
        QCOMPARE(desktop.revealed.size(), 1);
        // The revealed entry is the path of the first window's current note inside the notes
        // folder.
        QCOMPARE(desktop.revealed.first(),
                 QStringList{QDir(FileStorageService::shared().notesDirectory()).filePath(a->currentNote()->filename)});

        // Move to Trash takes the current note of each window away.
        const QUuid trashedA = a->currentNote()->id;
        const QString fileA = QDir(FileStorageService::shared().notesDirectory()).filePath(a->currentNote()->filename);
        commands.trashNote()->trigger();
        for (const Note &note : a->notes())
            QVERIFY(note.id != trashedA);
        // The file is gone from the notes folder and was handed to the desktop's trash.
        QVERIFY(!QFile::exists(fileA));
        QVERIFY(desktop.trashed.contains(fileA));
    }

    // "Open Containing Folder" with a desktop whose opener finds nothing to
    // open the folder with (xdg-open exits 3): the alert names the note's file.
    void revealTellsWhenNothingOpensTheFolder()
    {
        auto window = makeWindow();
        window->show();
        NotesManager *model = contentOf(window.get())->mainView()->notesManager();
        model->createNote();
        const QString file = QDir(FileStorageService::shared().notesDirectory()).filePath(model->currentNote()->filename);
        // An opener script that exits with status 3, made the current desktop's opener for the
        // rest of this test.
        OpenerScript opener(3);
        Desktop desktop(opener.program());
        Desktop::setCurrent(&desktop);
        ScriptedDialogs dialogs;
        contentOf(window.get())->mainView()->revealCurrentNote();
        // Retried, since the alert follows only once the opener has run and exited.
        QTRY_COMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().first().message, QStringLiteral("Vellomar couldn't open the folder"));
        QVERIFY(dialogs.alerts().first().informativeText.endsWith("\n" + file));
        // The opener ran once, with the notes folder's fully encoded file URL rather than the
        // note's own path.
        QCOMPARE(opener.runs(),
                 QList<QStringList>{{QUrl::fromLocalFile(FileStorageService::shared().notesDirectory()).toString(QUrl::FullyEncoded)}});
    }

    void exportCommandsWriteTheCurrentNoteAndEveryNote()
    {
        WindowCommands commands;
        auto window = makeWindow(&commands);
        window->show();
        NotesManager *model = contentOf(window.get())->mainView()->notesManager();
        model->createNote();
        // This first note keeps its CRLF line endings; the single export below writes the second
        // note, the current one, so only "Second" is compared.
        model->updateContent(QStringLiteral("Exported\r\nwith its line endings"));
        model->createNote();
        model->updateContent(QStringLiteral("Second"));
        const QString out = QDir::home().filePath(QStringLiteral("Exports"));
        QVERIFY(QDir().mkpath(out));

        ScriptedDialogs dialogs;
        // The scripted save panel answers with this path, so Export writes there without a dialog
        // waiting for input.
        dialogs.answerSavePanel(out + QStringLiteral("/One.md"));
        commands.exportNote()->trigger();
        QFile one(out + QStringLiteral("/One.md"));
        QVERIFY(one.open(QIODevice::ReadOnly));
        QCOMPARE(one.readAll(), QByteArray("Second"));

        // Every note of the model, whatever the sidebar shows.
        const QString all = out + QStringLiteral("/All");
        QVERIFY(QDir().mkpath(all));
        dialogs.answerOpenPanel(all);
        commands.exportAllNotes()->trigger();
        // One file per note in the model, and no alert, so no note failed to write.
        QCOMPARE(QDir(all).entryList(QDir::Files).size(), model->notes().size());
        QVERIFY(dialogs.alerts().isEmpty());
    }

    void closingTheWindowWritesPendingEdits()
    {
        auto window = makeWindow();
        window->show();
        NotesManager *model = contentOf(window.get())->mainView()->notesManager();
        model->createNote();
        const QString path = QDir(FileStorageService::shared().notesDirectory()).filePath(model->currentNote()->filename);
        model->updateContent(QStringLiteral("Typed just before closing"));
        // A non-empty dirty set shows the edit is still unwritten when close is called.
        QVERIFY(!model->dirtyIDs().isEmpty());
        window->close(); // well before the 500 ms save
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file already holds the edit when close returns, so closing wrote it without waiting
        // for the save timer.
        QCOMPARE(file.readAll(), QByteArray("Typed just before closing"));
    }

    void sidebarVisibilityIsRemembered()
    {
        // With the key removed, a first window shows the detail column alone.
        Settings::shared().remove(SettingsKeys::sidebarVisible);
        WindowCommands commands;
        auto first = makeWindow(&commands);
        first->show();
        MainView *view = contentOf(first.get())->mainView();
        QCOMPARE(view->columnVisibility(), MainView::ColumnVisibility::DetailOnly);
        QVERIFY(!view->sidebarColumn()->isVisible());

        // Toggling shows the sidebar and writes true to the setting at once.
        commands.toggleSidebar()->trigger();
        QCOMPARE(view->columnVisibility(), MainView::ColumnVisibility::All);
        QVERIFY(view->sidebarColumn()->isVisible());
        QCOMPARE(Settings::shared().optionalBoolean(SettingsKeys::sidebarVisible), std::optional<bool>(true));
        // The first window is destroyed before the next is made, so the next can learn the state
        // only from the setting.
        first.reset();

        auto next = makeWindow();
        next->show();
        MainView *nextView = contentOf(next.get())->mainView();
        QCOMPARE(nextView->columnVisibility(), MainView::ColumnVisibility::All);
        QVERIFY(nextView->sidebarColumn()->isVisible());
        const int width = nextView->splitView()->sizes().first();
        // The restored sidebar's width, the splitter's first size, lies between 200 and 300.
        QVERIFY2(width >= 200 && width <= 300, qPrintable(QString::number(width)));

        // Toggling on the view itself, without the commands, writes false to the setting as well.
        nextView->toggleSidebar();
        QCOMPARE(nextView->columnVisibility(), MainView::ColumnVisibility::DetailOnly);
        QCOMPARE(Settings::shared().optionalBoolean(SettingsKeys::sidebarVisible), std::optional<bool>(false));
    }

    void searchNotesShowsSidebarThenAsksForFocus()
    {
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, false);
        WindowCommands commands;
        auto window = makeWindow(&commands);
        window->show();
        MainView *view = contentOf(window.get())->mainView();
        QElapsedTimer clock;
        qint64 postedAfter = -1;
        // Records when focusNoteSearch fires, in milliseconds from the start of the clock just
        // before the trigger.
        connect(view, &MainView::focusNoteSearch, this, [&] { postedAfter = clock.elapsed(); });
        clock.start();
        commands.showSidebarAndSearch()->trigger();
        QCOMPARE(view->columnVisibility(), MainView::ColumnVisibility::All);
        // The sidebar shows at once, but the focus request has not been sent yet.
        QCOMPARE(postedAfter, qint64(-1));
        QTRY_VERIFY(postedAfter >= 0);
        // The request comes at least 190 ms after the trigger.
        QVERIFY2(postedAfter >= 190, qPrintable(QString::number(postedAfter)));

        // The sidebar answers by focusing its search field.
        auto *sidebar = qobject_cast<SidebarView *>(view->sidebar());
        QVERIFY(sidebar);
        QTRY_COMPARE(QApplication::focusWidget(), sidebar->searchField());
    }

    void exportAllIgnoresTheSidebarSearch()
    {
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, true);
        WindowCommands commands;
        auto window = makeWindow(&commands);
        window->show();
        MainView *view = contentOf(window.get())->mainView();
        NotesManager *model = view->notesManager();
        model->createNote();
        model->updateContent(QStringLiteral("Needle"));
        model->createNote();
        model->updateContent(QStringLiteral("Haystack"));
        auto *sidebar = qobject_cast<SidebarView *>(view->sidebar());
        QVERIFY(sidebar);
        // Typing into the search filters the sidebar; the export below must still write every note
        // of the model.
        sidebar->searchField()->setText(QStringLiteral("Needle"));
        const QString all = QDir::home().filePath(QStringLiteral("AllWhileSearching"));
        QVERIFY(QDir().mkpath(all));
        ScriptedDialogs dialogs;
        dialogs.answerOpenPanel(all);
        commands.exportAllNotes()->trigger();
        QCOMPARE(QDir(all).entryList(QDir::Files).size(), model->notes().size());
        // At least two notes, Needle and Haystack, so an export of only the one matching note
        // could not match the count.
        QVERIFY(model->notes().size() >= 2);
    }

    void overlayFloatsAboveTheBottom()
    {
        auto window = makeWindow();
        window->show();
        MainView *view = contentOf(window.get())->mainView();
        // A 120 by 48 pill and a 40 by 10 indicator give known sizes for the geometry checks
        // below.
        auto *pill = new QWidget;
        pill->setFixedSize(120, 48);
        auto *indicator = new QWidget;
        indicator->setFixedSize(40, 10);
        view->setStatusOverlay(indicator, pill);
        QTRY_VERIFY(view->statusOverlay()->isVisible());
        const QRect overlay = view->statusOverlay()->geometry();
        const QRect detail = view->detailColumn()->rect();
        // QRect::bottom() is top plus height minus one, so the minus one gives the gap in pixels:
        // a 700-high detail column with the overlay's bottom at 647 leaves 52.
        QCOMPARE(detail.height() - overlay.bottom() - 1, 52);
        // The overlay is centred horizontally on the detail column.
        QCOMPARE(overlay.center().x(), detail.center().x());
        // The pill starts 10 pixels below the indicator's height: with the 10-high indicator the
        // pill's top is at 20 within the overlay.
        QCOMPARE(pill->mapTo(view->statusOverlay(), QPoint(0, 0)).y() - indicator->height(), 10);
    }

    void backdropFollowsItsSettings()
    {
        Settings &settings = Settings::shared();
        // Removing the three keys brings the backdrop back to its defaults, checked just below.
        settings.remove(SettingsKeys::glassTransparency);
        settings.remove(SettingsKeys::liquidGlass);
        settings.remove(SettingsKeys::backdropBlur);
        auto window = makeWindow();
        window->show();
        BackdropView *backdrop = contentOf(window.get())->backdropView();
        QCOMPARE(backdrop->style().tintOpacity, 0.35);
        QVERIFY(backdrop->style().glassLayer);
        // Offscreen has no compositor: the base stays opaque and readable.
        QVERIFY(backdrop->style().opaqueBase);
        QCOMPARE(backdrop->blurRadius(), 20.0);

        // A 200 by 20 strip at height 400 is grabbed with and without the glass layer; the two
        // must differ, and the one without stays opaque.
        const QImage withGlass = backdrop->grab(QRect(0, 400, 200, 20)).toImage();
        settings.setBoolean(SettingsKeys::liquidGlass, false);
        QVERIFY(!backdrop->style().glassLayer);
        const QImage withoutGlass = backdrop->grab(QRect(0, 400, 200, 20)).toImage();
        QVERIFY(withGlass != withoutGlass);
        QCOMPARE(qAlpha(withoutGlass.pixel(10, 10)), 255);

        // Full transparency takes the tint from its default 0.35 down to 0.
        settings.setReal(SettingsKeys::glassTransparency, 1.0);
        QCOMPARE(backdrop->style().tintOpacity, 0.0);
        // A zero blur setting gives a zero radius and no blur applied; setting 20 brings the
        // radius back.
        settings.setReal(SettingsKeys::backdropBlur, 0);
        QCOMPARE(backdrop->blurRadius(), 0.0);
        QVERIFY(!backdrop->isBlurApplied());
        settings.setReal(SettingsKeys::backdropBlur, 20);
        QCOMPARE(backdrop->blurRadius(), 20.0);
    }

    void grainIsOneRandomTexture()
    {
        const QImage &grain = BackdropView::grainTexture();
        QCOMPARE(grain.size(), QSize(128, 128));
        // The same address on a second call: one texture is made and kept.
        QCOMPARE(&grain, &BackdropView::grainTexture());
        QSet<int> levels;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const QRgb pixel = grain.pixel(x, y);
                QCOMPARE(qAlpha(pixel), 255);
                // Every pixel is opaque with red equal to blue; the red levels are what gets
                // counted.
                QCOMPARE(qRed(pixel), qBlue(pixel));
                levels.insert(qRed(pixel));
            }
        }
        // More than 200 distinct levels out of the 256 possible.
        QVERIFY(levels.size() > 200); // spread over the whole range
        // A freshly made texture differs from the kept one, so the texture is not a fixed pattern.
        QVERIFY(BackdropView::makeGrainTexture() != grain);
    }

    void firstLaunchRule_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("resized");
        // A 1200-wide or a 1051-tall frame is resized; a frame of exactly 1000 by 1050, or a
        // smaller one, is not.
        QTest::newRow("wide") << QSize(1200, 800) << true;
        QTest::newRow("tall") << QSize(900, 1051) << true;
        QTest::newRow("exactly the limit") << QSize(1000, 1050) << false;
        QTest::newRow("small") << QSize(640, 480) << false;
    }

    void firstLaunchRule()
    {
        QFETCH(QSize, frame);
        QFETCH(bool, resized);
        const auto size = WindowAccessor::firstLaunchContentSize(frame);
        QCOMPARE(size.has_value(), resized);
        // Whenever a resize is due, the size is 860 by 940.
        if (size)
            QCOMPARE(*size, QSize(860, 940));
    }

    void firstLaunchSizingHappensOnce()
    {
        // With the flag removed, the next window is sized as on a first launch.
        Settings::shared().remove(SettingsKeys::didSizeFirstWindow);
        QMainWindow first;
        auto *content = new QWidget(&first);
        first.setCentralWidget(content);
        first.resize(1200, 800);
        auto *accessor = new WindowAccessor(content);
        QSignalSpy configured(accessor, &WindowAccessor::configured);
        // The accessor does its work later and then signals configured; the wait allows it up to
        // 5000 ms.
        QVERIFY(configured.wait(5000));
        // The 1200 by 800 frame is over the limit, so the window takes the first-launch size.
        QCOMPARE(first.size(), QSize(860, 940));
        QCOMPARE(Settings::shared().optionalBoolean(SettingsKeys::didSizeFirstWindow), std::optional<bool>(true));

        QMainWindow second;
        auto *secondContent = new QWidget(&second);
        second.setCentralWidget(secondContent);
        second.resize(1200, 800);
        // Called directly for a second window: the flag now stored keeps its 1200 by 800 size.
        WindowAccessor::configureWindow(secondContent);
        QCOMPARE(second.size(), QSize(1200, 800));

        // A view that is gone by then is skipped quietly.
        auto *gone = new QWidget(&second);
        // This accessor's widget is deleted before its work runs; qWait lets the event loop run
        // that work, and the test passes if it gets through.
        new WindowAccessor(gone);
        delete gone;
        QTest::qWait(1);
    }

    // A later launch of the application asks for the running one.
    void theMainWindowComesForward()
    {
        VellomarApp app;
        QMainWindow *window = app.mainWindow();
        // Minimised first, so coming forward must restore the window as well as raise it.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        app.bringMainWindowForward();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        // Activation is retried, as it may arrive on a later turn of the event loop.
        QTRY_VERIFY(window->isActiveWindow());
    }

    void menusHaveTheirPlacesTitlesAndKeys()
    {
        VellomarApp app;
        QMenuBar bar;
        // The menus go on a standalone bar, so these checks need no shown window.
        app.installMenus(&bar);
        QStringList menus;
        for (QAction *action : bar.actions())
            menus << action->text();
        QCOMPARE(menus, (QStringList{"Vellomar", "File", "Edit", "View", "Help"}));

        // The menus are read by position: 0 the application menu, 1 File, 3 View, 4 Help; the Find
        // submenu sits in another menu and is found by its title.
        QMenu *appMenu = bar.actions().at(0)->menu();
        QCOMPARE(titlesOf(appMenu),
                 (QStringList{"About Vellomar", "Check for Updates…", "---", "Settings…", "---", "Quit Vellomar"}));
        QCOMPARE(titlesOf(bar.actions().at(4)->menu()),
                 (QStringList{"Vellomar Website", QStringLiteral("What\u2019s New"), "Keyboard Shortcuts", "---",
                              "Send Feedback…"}));
        QCOMPARE(titlesOf(bar.actions().at(1)->menu()),
                 (QStringList{"New Note", "---", "Export…", "Export All…", "---", "Open Containing Folder", "---",
                              "Move to Trash"}));
        QCOMPARE(titlesOf(bar.actions().at(3)->menu()), (QStringList{"Toggle Sidebar", "Search Notes"}));
        QCOMPARE(titlesOf(findItem(&bar, "Find")->menu()),
                 (QStringList{"Find…", "Find and Replace…", "Find Next", "Find Previous", "Use Selection for Find"}));

        // An empty string means no shortcut; the portable text form spells the modifiers the same
        // on every platform.
        const QList<QPair<QString, QString>> keys{
            {"New Note", "Ctrl+N"},         {"Toggle Sidebar", "Ctrl+S"},
            {"Search Notes", "Ctrl+Shift+F"}, {"Export…", "Ctrl+Shift+E"},
            {"Export All…", ""},            {"Open Containing Folder", ""},
            {"Move to Trash", ""},          {"Find…", "Ctrl+F"},
            {"Find and Replace…", "Ctrl+Alt+F"}, {"Find Next", "Ctrl+G"},
            {"Find Previous", "Ctrl+Shift+G"}, {"Use Selection for Find", "Ctrl+E"},
            {"Suggest Continuation", "Ctrl+Space"}, {"Vellomar Website", ""},
            {"Send Feedback…", ""},         {"Quit Vellomar", "Ctrl+Q"},
        };
        for (const auto &[title, key] : keys) {
            QAction *item = findItem(&bar, title);
            QVERIFY2(item, qPrintable(title));
            QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), key);
        }

        // Each command reaches the handler of the main window the application
        // made, through the very items of any menu bar.
        {
            QMainWindow *window = app.mainWindow();
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            MainView *view = contentOf(window)->mainView();
            QVERIFY(view && view->notesManager());
            NotesManager *model = view->notesManager();
            // Two new notes, so Export, Open Containing Folder and Move to Trash each find a
            // current note to act on.
            model->createNote();
            model->createNote();
            ScriptedDialogs dialogs;
            RecordingDesktop desktop;
            // Counts the scripted panels of one kind shown so far.
            auto shownPanels = [&](ScriptedDialogs::Shown::Kind kind) {
                return std::count_if(dialogs.shown.cbegin(), dialogs.shown.cend(),
                                     [kind](const ScriptedDialogs::Shown &s) { return s.kind == kind; });
            };
            // What each command is seen to do: `before` notes the state it
            // changes, `acted` tells whether it changed.
            qsizetype notes = 0;
            MainView::ColumnVisibility visibility{};
            QUuid current;
            const struct {
                QString title;
                std::function<void()> before;
                std::function<bool()> acted;
            } commands[] = {
                {"New Note", [&] { notes = model->notes().size(); }, [&] { return model->notes().size() == notes + 1; }},
                {"Toggle Sidebar", [&] { visibility = view->columnVisibility(); },
                 [&] { return view->columnVisibility() != visibility; }},
                {"Export…", [] {}, [&] { return shownPanels(ScriptedDialogs::Shown::Kind::SavePanel) == 1; }},
                {"Export All…", [] {}, [&] { return shownPanels(ScriptedDialogs::Shown::Kind::OpenPanel) == 1; }},
                {"Open Containing Folder", [] {}, [&] { return desktop.revealed.size() == 1; }},
                {"Move to Trash", [&] { current = model->currentNote()->id; },
                 [&] {
                     return std::none_of(model->notes().cbegin(), model->notes().cend(),
                                         [&](const Note &n) { return n.id == current; });
                 }},
                {"Suggest Continuation", [] { SuggestionHint::shared().show(QStringLiteral("-")); },
                 [] { return SuggestionHint::shared().text() == QStringLiteral("Suggestions need a Mac with Apple silicon."); }},
            };
            // Each check must be false before its trigger and true after, so a condition that
            // already held cannot pass: New Note records N notes, sees N rather than N plus 1,
            // then N plus 1 after the trigger. The suggestion hint is first set to "-" for the
            // same reason.
            for (const auto &command : commands) {
                command.before();
                QVERIFY2(!command.acted(), qPrintable(command.title));
                findItem(&bar, command.title)->trigger();
                QVERIFY2(command.acted(), qPrintable(command.title));
            }
            // The sidebar is hidden first so that Search Notes is seen to show it; the focus
            // request comes later, hence the wait.
            view->setColumnVisibility(MainView::ColumnVisibility::DetailOnly);
            QSignalSpy focusAsked(view, &MainView::focusNoteSearch);
            findItem(&bar, "Search Notes")->trigger();
            QCOMPARE(view->columnVisibility(), MainView::ColumnVisibility::All);
            QVERIFY(focusAsked.wait(2000));
        }

        // Only the update item is ever disabled, and this build has no feed.
        for (QAction *top : bar.actions()) {
            // Only the items directly in each top-level menu are checked; the Find submenu's own
            // items are not walked.
            for (QAction *item : itemsOf(top->menu())) {
                if (item->text() == QStringLiteral("Check for Updates…"))
                    QVERIFY(!item->isEnabled());
                else
                    QVERIFY2(item->isEnabled(), qPrintable(item->text()));
            }
        }

        // The update item follows the updater live, with the menu left as it is.
        QAction *check = findItem(&bar, "Check for Updates…");
        // The item follows the feed URL: with one set it is enabled, and with it cleared it is
        // disabled again.
        app.updaterController().updater().setFeedUrl(QUrl("https://vellomar.app/appcast.xml"));
        QVERIFY(check->isEnabled());
        app.updaterController().updater().setFeedUrl(QUrl());
        QVERIFY(!check->isEnabled());

        // Help items open their pages; "Keyboard Shortcuts" opens one window.
        RecordingDesktop desktop;
        findItem(&bar, "Vellomar Website")->trigger();
        findItem(&bar, "Send Feedback…")->trigger();
        QCOMPARE(desktop.openedUrls.size(), 2);
        // The second opened URL, from Send Feedback, is a mailto link.
        QCOMPARE(desktop.openedUrls.at(1).scheme(), QStringLiteral("mailto"));
        findItem(&bar, "Keyboard Shortcuts")->trigger();
        QWidget *shortcuts = app.shortcutsWindow();
        QVERIFY(shortcuts && shortcuts->isVisible());
        QCOMPARE(shortcuts->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
        findItem(&bar, "Keyboard Shortcuts")->trigger();
        // A second trigger brings back the same window instead of making another.
        QCOMPARE(app.shortcutsWindow(), shortcuts);
        findItem(&bar, "Settings…")->trigger();
        QVERIFY(app.settingsWindow() && app.settingsWindow()->isVisible());
        // Neither keeps the application running once the main window is closed.
        QVERIFY(!shortcuts->testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(!app.settingsWindow()->testAttribute(Qt::WA_QuitOnClose));
    }

    void findItemsReachTheFocusedEditor()
    {
        VellomarApp app;
        QMainWindow *window = app.mainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MainView *view = static_cast<ContentView *>(window->centralWidget())->mainView();
        auto *editor = qobject_cast<EditorView *>(view->editor());
        QVERIFY(editor);
        NotesManager *model = view->notesManager();
        model->createNote();
        model->updateContent(QStringLiteral("alpha beta alpha"));
        QTRY_COMPARE(editor->textView()->toPlainText(), QStringLiteral("alpha beta alpha"));
        // The window's own menu bar, searched with the same findItem as the standalone bars above.
        QMenuBar *bar = window->menuBar();

        // The editor not focused: nothing happens.
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, true);
        view->restoreColumnVisibility();
        // With the sidebar column shown, this extra line edit can take the focus away from the
        // editor.
        auto *elsewhere = new QLineEdit(view->sidebarColumn());
        elsewhere->show();
        elsewhere->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
        // With the focus outside the editor, the finder action carrying tag 1, the Find item's tag
        // in the table below, reports that it was not handled.
        QVERIFY(!VellomarApp::sendTextFinderAction(1));
        findItem(bar, "Find…")->trigger();
        QVERIFY(!editor->findBar()->isVisible());

        editor->textView()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), editor->textView());
        findItem(bar, "Find…")->trigger();
        QVERIFY(editor->findBar()->isVisible());
        QVERIFY(!editor->findBar()->replaceVisible());
        findItem(bar, "Find and Replace…")->trigger();
        QVERIFY(editor->findBar()->replaceVisible());

        // "Use Selection for Find" takes the selected text, from the text.
        editor->textView()->setFocus();
        // Positions 6 to 10 of "alpha beta alpha" select "beta".
        QTextCursor cursor = editor->textView()->textCursor();
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        editor->textView()->setTextCursor(cursor);
        findItem(bar, "Use Selection for Find")->trigger();
        QCOMPARE(editor->findBar()->searchString(), QStringLiteral("beta"));

        // Each find item carries in its data the number that it passes on as its finder action,
        // such as 1 for Find, the number sendTextFinderAction took above.
        const QList<QPair<QString, int>> tags{{"Find…", 1},
                                              {"Find and Replace…", 12},
                                              {"Find Next", 2},
                                              {"Find Previous", 3},
                                              {"Use Selection for Find", 7}};
        for (const auto &[title, tag] : tags)
            QCOMPARE(findItem(bar, title)->data().toInt(), tag);
    }

    // The window goes no smaller than what keeps the footer's counts and
    // typeface button, the pill and the find bar whole; in a short row the
    // hint line gives way first, its text shortened.
    void minimumSizeKeepsEverythingWhole_data()
    {
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("sidebar hidden") << false;
        QTest::newRow("sidebar shown") << true;
    }

    void minimumSizeKeepsEverythingWhole()
    {
        QFETCH(bool, sidebar);
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, sidebar);
        // A 28 pt text, so the least size must also make room for large text.
        Settings::shared().setReal(SettingsKeys::fontSize, 28);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(window->findChild<FooterView *>());
        auto *footer = window->findChild<FooterView *>();
        auto *pill = window->findChild<GlassPill *>();
        QVERIFY(pill);
        // 2000 characters make the character count label long.
        window->findChild<MainView *>()->notesManager()->updateContent(QString(2000, QLatin1Char('w')));
        SuggestionHint::shared().show(QStringLiteral("Suggestions need a Mac with Apple silicon."));
        QTRY_VERIFY(footer->hintLabel()->isVisible());
        QTRY_COMPARE(footer->charactersLabel()->text(), QStringLiteral("2000 characters"));
        // Asking for 100 by 100 leaves the window at its least size; the retried width check waits
        // for that to take effect.
        window->resize(100, 100);
        QApplication::processEvents();
        QTRY_VERIFY(window->width() > 300);
        QCOMPARE(window->size(), window->minimumSize());
        // Whatever Layout::faults reports for the footer is printed with the failure.
        QStringList faults = Layout::faults(footer);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(footer->rect().contains(QRect(footer->typefaceButton()->geometry())));
        QCOMPARE(footer->hintLabel()->text(), QStringLiteral("Suggestions need a Mac with Apple silicon."));
        const QRect pillPlace(pill->mapTo(window.get(), QPoint(0, 0)), pill->size());
        QVERIFY(window->rect().contains(pillPlace));
        const QRect footerPlace(footer->mapTo(window.get(), QPoint(0, 0)), footer->size());
        // The pill is inside the window and clear of the footer.
        QVERIFY(!pillPlace.intersects(footerPlace));
        // The settings are put back for the tests that follow.
        Settings::shared().remove(SettingsKeys::fontSize);
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, false);
    }

    // The least height keeps the find bar whole whether it shows or not, so
    // opening it never grows the window; the replace row adds its height
    // only while it is open.
    void minimumHeightFollowsTheReplaceRow()
    {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        MainView *view = contentOf(window.get())->mainView();
        QTRY_VERIFY(qobject_cast<EditorView *>(view->editor()));
        auto *editor = qobject_cast<EditorView *>(view->editor());
        // A change of the least size travels up the widgets one posted
        // layout request at a time.
        const auto leastHeight = [&] {
            for (int turn = 0; turn < 4; ++turn) {
                QApplication::processEvents();
                window->resize(window->width(), 100);
            }
            return window->height();
        };
        const int closed = leastHeight();
        // With the find row alone the least height does not change, since room for it was already
        // kept.
        editor->performTextFinderAction(CenteringTextView::ShowFindInterface);
        QCOMPARE(leastHeight(), closed);
        editor->performTextFinderAction(CenteringTextView::ShowReplaceInterface);
        const int withReplace = leastHeight();
        QVERIFY2(withReplace > closed, qPrintable(QStringLiteral("%1, %2").arg(withReplace).arg(closed)));
        // Back to the find row alone, then the bar closed with Escape.
        editor->performTextFinderAction(CenteringTextView::ShowFindInterface);
        QCOMPARE(leastHeight(), closed);
        editor->performTextFinderAction(CenteringTextView::ShowReplaceInterface);
        QCOMPARE(leastHeight(), withReplace);
        QTest::keyClick(editor->findBar(), Qt::Key_Escape);
        QVERIFY(!editor->findBar()->isVisible());
        QCOMPARE(leastHeight(), closed);
        // And closed with its Done button.
        editor->performTextFinderAction(CenteringTextView::ShowReplaceInterface);
        QCOMPARE(leastHeight(), withReplace);
        QPushButton *done = nullptr;
        // The Done button is found by its text among the bar's buttons.
        for (QPushButton *button : editor->findBar()->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Done"))
                done = button;
        }
        QVERIFY(done);
        done->click();
        QVERIFY(!editor->findBar()->isVisible());
        QCOMPARE(leastHeight(), closed);
    }

    // At the least size, with the sidebar shown or not and with a small or
    // a large text, neither the caret at the end of a long note nor a find
    // match near its end lies under the pill or the footer: both are shown
    // whole in the part of the text that nothing covers.
    void caretAndFindMatchStayClearOfThePill_data()
    {
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<bool>("find");
        QTest::addColumn<int>("findAction");
        // Two sidebar states times two sizes times three cases make twelve rows; the caret rows
        // carry 0 as findAction, which they never use.
        for (const bool sidebar : {false, true}) {
            for (const int size : {17, 28}) {
                const QString where = QStringLiteral("%1, %2 pt").arg(sidebar ? "sidebar" : "no sidebar").arg(size);
                QTest::addRow("caret at the end, %s", qPrintable(where)) << sidebar << size << false << 0;
                QTest::addRow("find match, %s", qPrintable(where))
                    << sidebar << size << true << int(CenteringTextView::ShowFindInterface);
                QTest::addRow("find match, replace row open, %s", qPrintable(where))
                    << sidebar << size << true << int(CenteringTextView::ShowReplaceInterface);
            }
        }
    }

    void caretAndFindMatchStayClearOfThePill()
    {
        QFETCH(bool, sidebar);
        QFETCH(int, fontSize);
        QFETCH(bool, find);
        QFETCH(int, findAction);
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, sidebar);
        Settings::shared().setReal(SettingsKeys::fontSize, fontSize);
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        MainView *view = contentOf(window.get())->mainView();
        QTRY_VERIFY(qobject_cast<EditorView *>(view->editor()));
        auto *editor = qobject_cast<EditorView *>(view->editor());
        CenteringTextView *text = editor->textView();
        auto *pill = window->findChild<GlassPill *>();
        auto *footer = window->findChild<FooterView *>();
        QVERIFY(pill && footer);

        // Eighty numbered lines, then the zebra line and a last line, so the match lies near the
        // end, far below the first screen.
        QStringList lines;
        for (int i = 1; i <= 80; ++i)
            lines << QStringLiteral("Line %1 of a long note").arg(i);
        lines << QStringLiteral("the zebra near the end") << QStringLiteral("last line");
        view->notesManager()->createNote();
        view->notesManager()->updateContent(lines.join(QLatin1Char('\n')));
        QTRY_COMPARE(editor->content(), lines.join(QLatin1Char('\n')));
        text->setFocus();
        window->resize(100, 100);
        QApplication::processEvents();
        // The window is at its least size before the caret or the match is placed.
        QTRY_VERIFY(window->width() > 300);

        if (find) {
            // From the top, so that finding scrolls down to the match.
            QTextCursor top(text->document());
            text->setTextCursor(top);
            editor->performTextFinderAction(findAction);
            // The search is typed into whatever has the focus once the find bar opens.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zebra"));
        } else {
            QTextCursor end(text->document());
            end.movePosition(QTextCursor::End);
            text->setTextCursor(end);
        }
        // Any window height change (the find bar's replace row) settles first.
        window->resize(100, 100);
        // The window was asked again for its least size just above, since opening the replace row
        // can raise it; two turns of events let the layout settle.
        QApplication::processEvents();
        QApplication::processEvents();
        if (find)
            QCOMPARE(text->textCursor().selectedText(), QStringLiteral("zebra"));
        QCOMPARE(window->size(), window->minimumSize());

        // The caret's line, and the whole match, in window coordinates.
        QRect shown = text->cursorRect();
        // The caret's rect marks the selection's end; united with the rect at its start it covers
        // the whole match.
        if (find) {
            QTextCursor start = text->textCursor();
            start.setPosition(start.selectionStart());
            shown = shown.united(text->cursorRect(start));
        }
        // Mapped from viewport to window coordinates, as are the viewport, pill and footer rects
        // below.
        shown = QRect(text->viewport()->mapTo(window.get(), shown.topLeft()), shown.size());
        const QRect viewport(text->viewport()->mapTo(window.get(), QPoint(0, 0)), text->viewport()->size());
        const QRect pillPlace(pill->mapTo(window.get(), QPoint(0, 0)), pill->size());
        const QRect footerPlace(footer->mapTo(window.get(), QPoint(0, 0)), footer->size());
        const QString where = QStringLiteral("shown %1,%2 %3x%4; pill top %5; footer top %6; viewport %7..%8")
                                  .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                  .arg(pillPlace.top()).arg(footerPlace.top()).arg(viewport.top())
                                  .arg(viewport.bottom());
        QVERIFY2(viewport.contains(shown), qPrintable(where));
        QVERIFY2(shown.bottom() < pillPlace.top(), qPrintable(where));
        QVERIFY2(!shown.intersects(footerPlace), qPrintable(where));
        Settings::shared().remove(SettingsKeys::fontSize);
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, false);
    }

    void colourSchemeFollowsTheSettingInEveryWindow()
    {
        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("light"));
        VellomarApp app;
        // Opens the shortcuts and settings windows by name, so that two windows must follow the
        // scheme.
        app.openWindow(QStringLiteral("shortcuts"));
        app.openWindow(QStringLiteral("settings"));
        QWidget *shortcuts = app.shortcutsWindow();
        QWidget *settings = app.settingsWindow();
        const QColor light = VellomarApp::lightPalette().color(QPalette::Window);
        const QColor dark = VellomarApp::darkPalette().color(QPalette::Window);
        // The two palettes must differ for the checks below to tell the schemes apart.
        QVERIFY(light != dark);
        QTRY_COMPARE(shortcuts->palette().color(QPalette::Window), light);

        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("dark"));
        QTRY_COMPARE(shortcuts->palette().color(QPalette::Window), dark);
        QTRY_COMPARE(settings->palette().color(QPalette::Window), dark);

        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("Dark")); // not a mode: light
        QTRY_COMPARE(settings->palette().color(QPalette::Window), light);

        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("system"));
        // The system mode takes the palette the application reports as the system's.
        QTRY_COMPARE(settings->palette().color(QPalette::Window), app.systemPalette().color(QPalette::Window));
        // Put back to light for the tests that follow.
        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("light"));
    }

    void disabledItemsLookDisabled_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    void disabledItemsLookDisabled()
    {
        QFETCH(QString, scheme);
        const QPalette palette = scheme == "dark" ? VellomarApp::darkPalette() : VellomarApp::lightPalette();
        const QList<QPair<QPalette::ColorRole, QPalette::ColorRole>> texts{
            {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button}};
        for (const auto &[role, ground] : texts) {
            const int back = Pixels::luma(palette.color(QPalette::Active, ground).rgb());
            const int enabled = std::abs(Pixels::luma(palette.color(QPalette::Active, role).rgb()) - back);
            const int disabled = std::abs(Pixels::luma(palette.color(QPalette::Disabled, role).rgb()) - back);
            // In luma distance from the ground, disabled text must stand less than 0.6 as far off
            // as enabled text, compared with integer products: enabled 200 and disabled 100 give
            // 1000 < 1200 and pass, while disabled 130 gives 1300 and fails.
            QVERIFY2(disabled * 10 < enabled * 6, qPrintable(QStringLiteral("role %1: %2 against %3")
                                                                 .arg(int(role)).arg(disabled).arg(enabled)));
            QVERIFY2(disabled >= 40, "still readable"); // faint, not gone
        }

        // As drawn: "Check for Updates…" without a feed against "About Vellomar".
        Settings::shared().setString(SettingsKeys::appearanceMode, scheme);
        // The scheme stored just above is in place before the application is made, so its menus
        // draw in it.
        VellomarApp app;
        QMenuBar bar;
        app.installMenus(&bar);
        QMenu *appMenu = bar.actions().at(0)->menu();
        QAction *about = findItem(&bar, "About Vellomar");
        QAction *check = findItem(&bar, "Check for Updates…");
        QVERIFY(about->isEnabled());
        QVERIFY(!check->isEnabled());
        // Sized without being shown, so the grab holds the menu's full layout.
        appMenu->adjustSize();
        const QImage shot = appMenu->grab().toImage();
        const int aboutInk = Pixels::inkContrast(shot, appMenu->actionGeometry(about));
        const int checkInk = Pixels::inkContrast(shot, appMenu->actionGeometry(check));
        // The disabled item's ink contrast must stay below 0.7 of the enabled item's.
        QVERIFY2(checkInk * 10 < aboutInk * 7, qPrintable(QStringLiteral("%1 against %2").arg(checkInk).arg(aboutInk)));
        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("light"));
    }

    void mainWindowFrameIsKeptBetweenLaunches()
    {
        // With the stored frame removed, the first application's window starts from its default.
        Settings::shared().remove(VellomarApp::mainWindowFrameKey());
        {
            VellomarApp app;
            QMainWindow *window = app.mainWindow();
            window->show();
            window->resize(700, 600);
            // Retried, as the resize may take effect on a later turn of the event loop.
            QTRY_COMPARE(window->size(), QSize(700, 600));
            window->close();
        }
        // A second application in the same process opens its window at the 700 by 600 the first
        // one was closed with.
        VellomarApp next;
        QCOMPARE(next.mainWindow()->size(), QSize(700, 600));
    }

    void applicationIconIsCompiledIn()
    {
        VellomarApp app;
        // The icon the application object installs, rendered at 64 by 64.
        const QImage icon = QApplication::windowIcon().pixmap(64, 64).toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);     // the rounded corner is clear
        QCOMPARE(qAlpha(icon.pixel(32, 20)), 255); // the page is drawn
    }

    // About shows the application's icon, its name and its version.
    void aboutShowsIconNameAndVersion()
    {
        ScriptedDialogs dialogs;
        // The scripted answer 0 lets the About alert return without waiting for a click.
        dialogs.answerAlert(0);
        VellomarApp app;
        QMenuBar bar;
        app.installMenus(&bar);
        findItem(&bar, "About Vellomar")->trigger();
        QCOMPARE(dialogs.alerts().size(), 1);
        const AlertRequest about = dialogs.alerts().first();
        QVERIFY(about.applicationIcon);
        QCOMPARE(about.message, QStringLiteral("Vellomar"));
        // With the version set in initTestCase this reads "Version 1.0.0".
        QCOMPARE(about.informativeText, QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()));
        QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
    }

    void shortcutsWindowListsEightRows()
    {
        const auto rows = ShortcutsView::defaultRows();
        const QList<ShortcutsView::Row> expected{
            {"Ctrl+N", "New note"},
            {"Ctrl+S", "Show or hide the sidebar"},
            {"Ctrl+F", "Find in the note"},
            {"Ctrl+Shift+F", "Search notes"},
            {"Ctrl+Shift+E", "Export the note"},
            {"Tab", "Accept a suggestion"},
            {"Ctrl+Space", "Ask for a suggestion"},
            {"Esc", "Dismiss a suggestion"},
        };
        QCOMPARE(rows, expected);
        ShortcutsView view;
        view.show();
        // The key and description labels are found by their object names, eight of each, one per
        // row.
        const auto keys = view.findChildren<QLabel *>(QStringLiteral("shortcutKeys"));
        QCOMPARE(keys.size(), 8);
        // Monospaced by its glyphs' advances: fontconfig calls some
        // monospaced families (Noto Sans Mono) not fixed pitch.
        for (QLabel *key : keys)
            QVERIFY2(FontTraits::isMonospaced(key->font()), qPrintable(QFontInfo(key->font()).family()));
        const auto descriptions = view.findChildren<QLabel *>(QStringLiteral("shortcutDescription"));
        QCOMPARE(descriptions.size(), 8);
        // Only the first description is checked for a proportional font.
        QVERIFY(!FontTraits::isMonospaced(descriptions.first()->font()));
        QCOMPARE(view.size(), view.sizeHint()); // fixed at its ideal size
    }

    void checkForUpdatesItemRunsACheck()
    {
        FeedServer server;
        // The feed offers 1.0.0, the version initTestCase set, so the check finds nothing newer.
        server.body = FeedServer::appcast(QStringLiteral("1.0.0"));
        ScriptedDialogs dialogs;
        dialogs.answerAlert(0);
        VellomarApp app;
        QMenuBar bar;
        app.installMenus(&bar);
        app.updaterController().updater().setFeedUrl(server.url());
        QAction *check = findItem(&bar, "Check for Updates…");
        QVERIFY(check->isEnabled());
        check->trigger();
        QVERIFY(!check->isEnabled()); // while the check runs
        QTRY_COMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts().first().message, QStringLiteral("You’re up to date!"));
        // The check made exactly one request to the server.
        QCOMPARE(server.requests, 1);
        // The item comes back enabled once the check has finished.
        QTRY_VERIFY(check->isEnabled());
    }
};

// Creates the application object and runs every private slot in declaration order, the order
// missingFolderShowsLocateViewUntilResolved relies on.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

// Where the keys go in a main window: a note opened or made there is typed
// into at once, and the search field hands the keys back to the text.
#include "app/shell/ContentView.h"
#include "app/shell/GlassPill.h"
#include "app/shell/MainView.h"
#include "app/shell/WindowCommands.h"
#include "app/common/PressScaleButton.h"
#include "app/sidebar/SidebarView.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QTest>

#include <memory>

namespace {

// A main window as the application builds it, over a notes folder holding
// Alpha, Beta and Gamma, shown and active.
struct Window {
    // Declared before the window, so that with members destroyed in reverse order the window and
    // its ContentView, which holds a pointer to these commands, go first.
    WindowCommands commands;
    std::unique_ptr<QMainWindow> window;
    MainView *view = nullptr;
    NotesManager *model = nullptr;
    SidebarView *sidebar = nullptr;
    EditorView *editor = nullptr;

    // Builds in the order the tests depend on: the sidebar setting and the note files first, then
    // the view, then a wait for activation. A failed QVERIFY returns from the constructor early,
    // with the failure already recorded and the later fields left null.
    explicit Window(bool sidebarShown)
    {
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, sidebarShown);
        const QDir folder(FileStorageService::shared().notesDirectory());
        // A file is written only when absent, so the shared notes folder keeps each of these
        // notes, and any edit made to it, from one test to the next; the three notes give
        // clickRow(1) and the arrow-key test rows to step through.
        for (const QString &name : {u"Alpha"_qs, u"Beta"_qs, u"Gamma"_qs}) {
            QFile file(folder.filePath(name + u".md"_qs));
            if (!file.exists() && file.open(QIODevice::WriteOnly))
                file.write((name + u"\nbody"_qs).toUtf8());
        }
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new ContentView(window.get(), &commands));
        window->resize(900, 700);
        window->show();
        window->activateWindow();
        // QApplication::focusWidget() and the keys QTest sends with no target widget both follow
        // the active window, so every later check needs this one active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        view = static_cast<ContentView *>(window->centralWidget())->mainView();
        QVERIFY(view);
        model = view->notesManager();
        sidebar = qobject_cast<SidebarView *>(view->sidebar());
        editor = qobject_cast<EditorView *>(view->editor());
        QVERIFY(model && sidebar && editor);
    }

    QWidget *textView() const { return editor->textView(); }
    QListView *list() const { return sidebar->list(); }

    // Typing as the user does: into whatever has the focus.
    void type(const QString &keys) { QTest::keyClicks(static_cast<QWidget *>(nullptr), keys); }

    // Waits for the list to hold the row, since it may fill after the window shows, then clicks
    // the row's centre; visualRect is in viewport coordinates, which is why the click goes to the
    // viewport.
    void clickRow(int row)
    {
        QTRY_VERIFY(list()->model()->rowCount() > row);
        const QPoint at = list()->visualRect(list()->model()->index(row, 0)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

// Each test builds its own Window over the same notes folder and checks where the keys land.
class TestMainViewFocus : public QObject
{
    Q_OBJECT

private slots:
    void openingOrMakingANoteFocusesTheEditor_data();
    void openingOrMakingANoteFocusesTheEditor();
    void escapeInTheSearchFieldReturnsToTheEditor_data();
    void escapeInTheSearchFieldReturnsToTheEditor();
    void escapeAfterOpeningAFoundNoteTypesIntoIt_data();
    void escapeAfterOpeningAFoundNoteTypesIntoIt();
    void windowStartsWithTheEditorFocused_data();
    void windowStartsWithTheEditorFocused();
    void arrowKeysStillMoveThroughTheList();
};

// Each row starts with the focus in one of three places, then opens a note by clicking row 1 or
// makes one with the New Note command or the pill's button.
void TestMainViewFocus::openingOrMakingANoteFocusesTheEditor_data()
{
    QTest::addColumn<QString>("focusBefore"); // "search", "list" or "editor"
    QTest::addColumn<QString>("action");      // "click", "command" or "pill"

    QTest::newRow("row clicked, editor focused before") << u"editor"_qs << u"click"_qs;
    QTest::newRow("row clicked, search focused before") << u"search"_qs << u"click"_qs;
    QTest::newRow("New Note with the search field focused") << u"search"_qs << u"command"_qs;
    QTest::newRow("New Note with the list focused") << u"list"_qs << u"command"_qs;
    QTest::newRow("pill's New note with the search field focused") << u"search"_qs << u"pill"_qs;
    QTest::newRow("pill's New note with the list focused") << u"list"_qs << u"pill"_qs;
}

void TestMainViewFocus::openingOrMakingANoteFocusesTheEditor()
{
    QFETCH(QString, focusBefore);
    QFETCH(QString, action);
    Window w(true);
    QWidget *before = focusBefore == u"search"_qs ? static_cast<QWidget *>(w.sidebar->searchField())
                      : focusBefore == u"list"_qs ? static_cast<QWidget *>(w.list())
                                                  : w.textView();
    before->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), before);

    // The count before the action, so making a note is seen to add exactly one.
    const qsizetype notes = w.model->notes().size();
    QString expected;
    if (action == u"click"_qs) {
        // Row 1 is found by the title the list shows and matched in the model by that title, since
        // the list's order need not be the model's; its text is what the typed keys must precede.
        const QString secondTitle = w.list()->model()->index(1, 0).data().toString();
        const Note second = *std::find_if(w.model->notes().cbegin(), w.model->notes().cend(),
                                          [&](const Note &n) { return n.title() == secondTitle; });
        w.clickRow(1);
        QCOMPARE(w.model->currentNote()->id, second.id);
        expected = second.content.toString();
    } else {
        if (action == u"command"_qs) {
            w.commands.newNote()->trigger();
        } else {
            // The pill is looked up as a child of the status overlay, and its new-note button is
            // clicked as a user would.
            auto *pill = qobject_cast<GlassPill *>(w.view->statusOverlay()->findChild<GlassPill *>());
            QVERIFY(pill);
            QTest::mouseClick(pill->newNoteButton(), Qt::LeftButton);
        }
        QCOMPARE(w.model->notes().size(), notes + 1);
        // A new note starts empty, so expected stays empty and the typed keys alone must make its
        // content.
        QVERIFY(w.model->currentNote()->content.isEmpty());
    }
    QTRY_COMPARE(QApplication::focusWidget(), w.textView());

    // Every key lands in the note just opened, at its start.
    w.type(u"Keys "_qs);
    QCOMPARE(w.model->currentNote()->content.toString(), u"Keys "_qs + expected);
    // The search stays empty, so none of the keys went to the search field, even in rows where it
    // had the focus first.
    QCOMPARE(w.sidebar->search(), QString());
}

void TestMainViewFocus::escapeInTheSearchFieldReturnsToTheEditor_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("with a search") << u"Bet"_qs;
    QTest::newRow("empty") << QString();
}

void TestMainViewFocus::escapeInTheSearchFieldReturnsToTheEditor()
{
    QFETCH(QString, search);
    Window w(true);
    const QString text = w.model->currentNote()->content.toString();
    w.sidebar->focusSearch();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.sidebar->searchField()));
    w.type(search);
    // Confirms the keys reached the field before Escape, so an empty search afterwards is Escape's
    // doing; the empty row checks Escape with nothing to clear.
    QCOMPARE(w.sidebar->search(), search);

    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
    QCOMPARE(w.sidebar->search(), QString());
    // Compared at once, not retried: the focus must already be on the text once Escape has been
    // handled.
    QCOMPARE(QApplication::focusWidget(), w.textView());
    w.type(u"Z"_qs);
    // Z lands before the note's earlier text, so the caret sits at the note's start.
    QCOMPARE(w.model->currentNote()->content.toString(), u"Z"_qs + text);
}

void TestMainViewFocus::escapeAfterOpeningAFoundNoteTypesIntoIt_data()
{
    QTest::addColumn<QString>("how"); // how the found note is chosen: "click" or "keys"
    QTest::addColumn<QString>("escapeIn"); // where Escape is pressed: "editor", "search" or "list"

    QTest::newRow("clicked, Escape in the editor") << u"click"_qs << u"editor"_qs;
    QTest::newRow("clicked, Escape back in the search field") << u"click"_qs << u"search"_qs;
    QTest::newRow("arrow key in the list, Escape in the list") << u"keys"_qs << u"list"_qs;
    QTest::newRow("arrow key in the list, Escape in the search field") << u"keys"_qs << u"search"_qs;
}

// Charlie is open; a search finds Bravo, which the user opens; after Escape
// the keys go into Bravo, the note the list shows as open, and Charlie is
// untouched. Each row makes notes of its own, named so that no other note
// matches the search.
void TestMainViewFocus::escapeAfterOpeningAFoundNoteTypesIntoIt()
{
    QFETCH(QString, how);
    QFETCH(QString, escapeIn);
    // The counter lives across the rows of this test, so each row gets its own suffix: the first
    // row makes "aqz", the second "bqz", and so on.
    static int run = 0;
    const QString suffix = QString(QChar(u'a' + run++)) + u"qz"_qs;
    Window w(true);
    // Bravo is made first and Charlie second, so Charlie is the open note when the search begins.
    w.model->createNote();
    w.model->updateContent(u"Bravo"_qs + suffix + u"\nbody"_qs);
    const QUuid bravo = w.model->currentNote()->id;
    w.model->createNote();
    w.model->updateContent(u"Charlie"_qs + suffix + u"\nbody"_qs);
    const QUuid charlie = w.model->currentNote()->id;
    const auto contentOf = [&](const QUuid &id) {
        for (const Note &note : w.model->notes()) {
            if (note.id == id)
                return note.content.toString();
        }
        return QString();
    };
    QTRY_COMPARE(QApplication::focusWidget(), w.textView());

    w.sidebar->focusSearch();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.sidebar->searchField()));
    w.type(u"Bravo"_qs + suffix);
    // Waits for the filtered list to put Bravo in row 0 before it is clicked or reached with the
    // keys.
    QTRY_COMPARE(w.list()->model()->index(0, 0).data().toString(), u"Bravo"_qs + suffix);
    if (how == u"click"_qs) {
        w.clickRow(0);
    } else {
        // Tab leaves the field for the sort button, then the list.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.list()));
        // Down in the list moves its current row onto Bravo, which the next check confirms has
        // opened.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Down);
    }
    QCOMPARE(w.model->currentNote()->id, bravo);

    // In the editor row Escape goes wherever opening the note left the focus; in the search row
    // the field is focused again; in the list row the focus must still be where the arrow key left
    // it.
    if (escapeIn == u"search"_qs)
        w.sidebar->focusSearch();
    else if (escapeIn == u"list"_qs)
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.list()));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
    // Retried, as the focus may move on a later turn of the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), w.textView());
    w.type(u"Z"_qs);
    QCOMPARE(contentOf(bravo), u"ZBravo"_qs + suffix + u"\nbody"_qs);
    QCOMPARE(contentOf(charlie), u"Charlie"_qs + suffix + u"\nbody"_qs);
    // Only when Escape was pressed in the field or the list must the search be cleared; pressed in
    // the editor, the search is left unchecked.
    if (escapeIn != u"editor"_qs)
        QCOMPARE(w.sidebar->search(), QString());
}

void TestMainViewFocus::windowStartsWithTheEditorFocused_data()
{
    QTest::addColumn<bool>("sidebarShown");
    QTest::newRow("sidebar shown") << true;
    QTest::newRow("sidebar hidden") << false;
}

void TestMainViewFocus::windowStartsWithTheEditorFocused()
{
    QFETCH(bool, sidebarShown);
    Window w(sidebarShown);
    QCOMPARE(w.sidebar->isVisible(), sidebarShown);
    // The editor gets the focus without any click, whether or not the sidebar shows.
    QTRY_COMPARE(QApplication::focusWidget(), w.textView());
    const QString text = w.model->currentNote()->content.toString();
    w.type(u"First keys "_qs);
    QCOMPARE(w.model->currentNote()->content.toString(), u"First keys "_qs + text);
    QCOMPARE(w.sidebar->search(), QString());
}

void TestMainViewFocus::arrowKeysStillMoveThroughTheList()
{
    Window w(true);
    QTRY_VERIFY(w.list()->model()->rowCount() >= 3);
    w.list()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.list()));
    // Starting from row 0 makes each step known: Down to 1, Down to 2, Up back to 1.
    w.list()->setCurrentIndex(w.list()->model()->index(0, 0));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Down);
    QCOMPARE(w.list()->currentIndex().row(), 1);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Down);
    QCOMPARE(w.list()->currentIndex().row(), 2);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Up);
    QCOMPARE(w.list()->currentIndex().row(), 1);
    // The arrow keys leave the focus on the list rather than handing it to the editor.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.list()));
    // The row the keys moved to is the note open in the editor.
    QCOMPARE(w.model->currentNote()->title(), w.list()->currentIndex().data().toString());
    QCOMPARE(w.editor->content(), w.model->currentNote()->content.toString());
}

// Creates the application object the widgets need and runs every private slot of the class in
// declaration order.
QTEST_MAIN(TestMainViewFocus)
#include "tst_mainviewfocus.moc"

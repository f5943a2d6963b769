// A note that cannot be saved is told in a bar above the text, which never
// takes the keys the user is typing: no modal opens, every key reaches the
// note, and the bar goes once a save succeeds.
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/MessageBar.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "support/ScriptedDialogs.h"
#include "support/FolderFault.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(FolderFault::Kind)

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A main window as the application builds it, active, with a new note
// open and the editor focused.
struct Window {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    MainView *view = nullptr;
    NotesManager *model = nullptr;
    QWidget *text = nullptr;

    Window()
    {
        window->setCentralWidget(new ContentView(window.get()));
        window->resize(900, 700);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        view = static_cast<ContentView *>(window->centralWidget())->mainView();
        model = view->notesManager();
        model->createNote();
        text = static_cast<EditorView *>(view->editor())->textView();
        text->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), text);
    }
    QString path() const
    {
        return QDir(FileStorageService::shared().notesDirectory()).filePath(model->currentNote()->filename);
    }
    // Typed as the user does, into whatever has the focus.
    static void type(const QString &keys)
    {
        for (const QChar c : keys) {
            if (c == u'\n')
                QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
            else
                QTest::keyClicks(static_cast<QWidget *>(nullptr), QString(c));
        }
    }
};

} // namespace

class TestMessageBar : public QObject
{
    Q_OBJECT
private slots:
    void saveFailureIsShownWithoutTakingTheKeys_data();
    void saveFailureIsShownWithoutTakingTheKeys();
    void clickingTheBarLeavesTheFocusInTheText();
};

void TestMessageBar::saveFailureIsShownWithoutTakingTheKeys_data()
{
    QTest::addColumn<FolderFault::Kind>("fault");
    for (FolderFault::Kind kind :
         {FolderFault::Kind::Removed, FolderFault::Kind::ReadOnly, FolderFault::Kind::ReplacedByFile})
        QTest::newRow(qPrintable(FolderFault::name(kind))) << kind;
}

void TestMessageBar::saveFailureIsShownWithoutTakingTheKeys()
{
    QFETCH(FolderFault::Kind, fault);
    ScriptedDialogs dialogs;
    Window w;
    MessageBar *bar = w.view->saveFailureBar();
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    Window::type(u"Plans\n"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(w.path()), QByteArray("Plans\n"), 5000);
    // Renamed after its first line before anything fails.
    QTRY_VERIFY_WITH_TIMEOUT(w.model->currentNote()->filename.startsWith(u"Plans"_qs), 5000);

    FolderFault broken(FileStorageService::shared().notesDirectory(), fault);
    QVERIFY(broken.applied());
    QString typed = u"Plans\n"_qs;
    // Keys go on coming while the save fails and the bar opens.
    for (int i = 0; !bar->isVisible() && i < 100; ++i) {
        const QString word = u"w%1 "_qs.arg(i, 3, 10, QLatin1Char('0'));
        Window::type(word);
        typed += word;
        QTest::qWait(100);
    }
    QVERIFY(bar->isVisible());
    const QString more = u"and every key after it"_qs;
    Window::type(more);
    typed += more;

    QCOMPARE(w.model->currentNote()->content.toString(), typed);
    QCOMPARE(QApplication::focusWidget(), w.text);
    QVERIFY(dialogs.alerts().isEmpty()); // no modal
    QCOMPARE(bar->message(), u"Could not save \u201CPlans\u201D"_qs);
    QVERIFY2(bar->detail().endsWith(u"\n\nYour text is still in the editor. Vellomar tries again as you type."_qs),
             qPrintable(bar->detail()));
    QVERIFY(bar->detail().size() > 80); // the error's description comes first
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
    for (QWidget *child : bar->findChildren<QWidget *>())
        QCOMPARE(child->focusPolicy(), Qt::NoFocus);
    // It stays while the saves keep failing.
    Window::type(u"."_qs);
    typed += u"."_qs;
    QTest::qWait(NotesManager::saveDelayMs + 200);
    QVERIFY(bar->isVisible());

    // The folder is back: the next save succeeds and the bar goes.
    broken.undo();
    Window::type(u"!"_qs);
    typed += u"!"_qs;
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 5000);
    QCOMPARE(readAll(w.path()), typed.toUtf8());

    // A later failure is told again.
    FolderFault again(FileStorageService::shared().notesDirectory(), fault);
    Window::type(u"?"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    QVERIFY(dialogs.alerts().isEmpty());
    again.undo();
}

void TestMessageBar::clickingTheBarLeavesTheFocusInTheText()
{
    ScriptedDialogs dialogs;
    Window w;
    MessageBar *bar = w.view->saveFailureBar();
    bar->showMessage(u"Could not save \u201CX\u201D"_qs, u"Because."_qs);
    QTRY_VERIFY(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    for (QWidget *child : bar->findChildren<QWidget *>())
        QTest::mouseClick(child, Qt::LeftButton, {}, child->rect().center());
    QCOMPARE(QApplication::focusWidget(), w.text);
    Window::type(u"Z"_qs);
    QCOMPARE(w.model->currentNote()->content.toString(), u"Z"_qs);
}

QTEST_MAIN(TestMessageBar)
#include "tst_messagebar.moc"

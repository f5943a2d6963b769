#include "app/shell/CloseKeys.h"
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/VellomarApp.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "editor/FindBar.h"
#include "app/settings/SettingsView.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QTest>

class TestCloseKeys : public QObject
{
    Q_OBJECT

private slots:
    // Escape and Ctrl+W close the Settings and Keyboard Shortcuts windows,
    // and the window opens again on the next request.
    void closeTheHelperWindows_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *window : {"settings", "shortcuts"}) {
            QTest::addRow("%s, Escape", window) << window << int(Qt::Key_Escape) << int(Qt::NoModifier);
            QTest::addRow("%s, Ctrl+W", window) << window << int(Qt::Key_W) << int(Qt::ControlModifier);
        }
    }

    void closeTheHelperWindows()
    {
        QFETCH(QString, identifier);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ScriptedDialogs dialogs;
        VellomarApp app;
        app.openWindow(identifier);
        QWidget *window = identifier == u"settings" ? app.settingsWindow() : app.shortcutsWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // In Settings, the key goes to the typeface menu, which takes typed
        // letters for its own search: Ctrl+W must close all the same.
        QWidget *target = window;
        if (auto *settings = window->findChild<SettingsView *>()) {
            target = settings->typefaceBox();
            target->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), target);
        }
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!window->isVisible());
        app.openWindow(identifier);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(window->isVisible());
    }

    // With the typeface list open, Escape closes the list only.
    void escapeClosesAnOpenListFirst()
    {
        ScriptedDialogs dialogs;
        VellomarApp app;
        app.openWindow(QStringLiteral("settings"));
        QWidget *window = app.settingsWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QComboBox *box = window->findChild<SettingsView *>()->typefaceBox();
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());
        QVERIFY(window->isVisible());
    }

    // In the main window the keys keep their own meaning: Escape closes the
    // find bar, and neither key closes a window, that one or another.
    void theMainWindowKeepsItsKeys()
    {
        ScriptedDialogs dialogs;
        VellomarApp app;
        app.openWindow(QStringLiteral("settings"));
        QMainWindow *window = app.mainWindow();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MainView *view = static_cast<ContentView *>(window->centralWidget())->mainView();
        QVERIFY(view);
        auto *editor = qobject_cast<EditorView *>(view->editor());
        QVERIFY(editor);
        editor->textView()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), editor->textView());
        QVERIFY(VellomarApp::sendTextFinderAction(1));
        QVERIFY(editor->findBar()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!editor->findBar()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        QVERIFY(window->isVisible());
        QVERIFY(app.settingsWindow()->isVisible());
    }

    // Any window given the keys: a plain one closes the same way.
    void installOnAnyWindow()
    {
        QWidget window;
        CloseKeys::install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F4, Qt::ControlModifier);
        const bool ctrlF4 = QKeySequence::keyBindings(QKeySequence::Close).contains(QKeySequence(Qt::CTRL | Qt::Key_F4));
        QCOMPARE(window.isVisible(), !ctrlF4);
    }
};

QTEST_MAIN(TestCloseKeys)
#include "tst_closekeys.moc"

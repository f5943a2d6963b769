// The sidebar under a real X server (xvfb-run) and a real pointer moved and
// clicked by xdotool, for what synthetic events cannot show: pointer grabs
// of popup menus and the enter and leave reports that follow them.
#include "app/sidebar/SidebarView.h"
#include "notes/model/NotesManager.h"
#include "support/NotesFixture.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QDrag>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {
// Moves the real pointer to a point of a widget, and clicks there if asked.
// (Not --sync: it waits forever when the pointer is already there.)
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Runs action once condition holds, checking every 50 ms for at most 10 s;
// it also runs inside the nested event loop of a menu or a drag.
void whenTrue(QObject *context, std::function<bool()> condition, std::function<void()> action, int triesLeft = 200)
{
    QTimer::singleShot(50, context, [=] {
        if (condition())
            action();
        else if (triesLeft > 0)
            whenTrue(context, condition, action, triesLeft - 1);
    });
}

bool pointer(QWidget *widget, QPoint at, bool click = false)
{
    const QPoint global = widget->mapToGlobal(at);
    QStringList args{"mousemove", QString::number(global.x()), QString::number(global.y())};
    if (click)
        args << "click" << "1";
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}
} // namespace

class TestSidebarPointer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    // Choosing an order from the sort menu leaves the button flat once the
    // pointer has moved off it, without hovering it again.
    void sortButtonIsFlatAfterItsMenu()
    {
        Settings::shared().remove(SettingsKeys::sidebarSort);
        NotesFixture notes;
        notes.write("Alpha.md", "Alpha\n");
        NotesManager manager(*notes.storage);
        SidebarView sidebar(&manager);
        sidebar.resize(260, 400);
        sidebar.move(40, 40);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QToolButton *button = sidebar.sortButton();
        QListView *list = sidebar.list();
        const QPoint away = QPoint(list->width() / 2, list->height() - 20);
        QVERIFY(pointer(list, away));
        QTest::qWait(200);
        const QImage flat = button->grab().toImage();

        QVERIFY(pointer(button, button->rect().center()));
        QTRY_VERIFY(button->underMouse());
        bool chosen = false;
        QMenu *menu = sidebar.sortMenu();
        whenTrue(this, [menu] { return menu->isVisible(); }, [&] {
            chosen = pointer(menu, menu->actionGeometry(menu->actions().at(3)).center(), true);
        });
        QVERIFY(pointer(button, button->rect().center(), true));
        QTRY_VERIFY(chosen);
        QTRY_COMPARE(sidebar.sortRaw(), QStringLiteral("title"));
        QTRY_VERIFY(!sidebar.sortMenu()->isVisible());
        QVERIFY(pointer(list, away));
        QTRY_VERIFY(!button->underMouse());
        QTRY_COMPARE(button->grab().toImage(), flat);
        Settings::shared().remove(SettingsKeys::sidebarSort);
    }

    // A row dragged with the real pointer, through the desktop's drag loop,
    // lands before the row it is dropped on.
    void dragReordersTheNotes()
    {
        Settings::shared().remove(SettingsKeys::sidebarSort);
        NotesFixture notes;
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            notes.write(QString::fromLatin1(name) + ".md", QByteArray(name) + "\n");
        NotesManager manager(*notes.storage);
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            for (const Note &note : manager.notes())
                if (note.title() == QLatin1String(name))
                    manager.moveNoteToEnd(note.id);
        SidebarView sidebar(&manager);
        sidebar.resize(260, 400);
        sidebar.move(40, 40);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QListView *list = sidebar.list();
        auto centre = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
        const QPoint alpha = centre(0), gamma = centre(2);
        bool dropped = false;
        // Once the drag has started, inside its loop: onto Gamma, and drop.
        whenTrue(this, [list] { return list->findChild<QDrag *>() != nullptr; }, [&] {
            for (int step = 1; step <= 4; ++step)
                pointer(list->viewport(), alpha + (gamma - alpha) * step / 4);
            QTest::qWait(200);
            dropped = xdotool({"mouseup", "1"});
        });
        QVERIFY(pointer(list->viewport(), alpha));
        QTest::qWait(100);
        QVERIFY(xdotool({"mousedown", "1"}));
        QTest::qWait(100);
        QVERIFY(pointer(list->viewport(), alpha + QPoint(0, QApplication::startDragDistance() + 4)));
        QTRY_VERIFY(dropped);
        QStringList order;
        QTRY_VERIFY([&] {
            order.clear();
            for (const Note &note : manager.notes())
                order << note.title();
            return order == QStringList({"Beta", "Alpha", "Gamma"});
        }());
        QCOMPARE(sidebar.dropTargetID(), std::nullopt);
    }
};

QTEST_MAIN(TestSidebarPointer)
#include "tst_sidebarpointer.moc"

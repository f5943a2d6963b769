#include "app/shell/AIStatusIndicator.h"
#include "app/shell/ContentView.h"
#include "app/footer/FooterView.h"
#include "app/shell/GlassPill.h"
#include "app/shell/MainView.h"
#include "app/sidebar/NoteRow.h"
#include "app/sidebar/RelativeTimeClock.h"
#include "app/common/PressScaleButton.h"
#include "app/sidebar/SidebarView.h"
#include "support/NotesFixture.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "app/shell/VellomarApp.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/widgets/DragImageMask.h"
#include "support/OpenerScript.h"
#include "support/Pixels.h"

#include <QAction>
#include <QDrag>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyleOptionSlider>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Counts what the list asks of the sidebar's own row delegate.
class CountingDelegate : public QStyledItemDelegate
{
public:
    CountingDelegate(QAbstractItemDelegate *rows, QObject *parent) : QStyledItemDelegate(parent), m_rows(rows) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++sizeHints;
        return m_rows->sizeHint(option, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painted << index.row();
        m_rows->paint(painter, option, index);
    }
    mutable int sizeHints = 0;
    mutable QList<int> painted;

private:
    QAbstractItemDelegate *m_rows;
};

QStringList titles(const QList<Note> &notes)
{
    QStringList list;
    for (const Note &n : notes)
        list << n.title();
    return list;
}

QString uuidText(const Note &note)
{
    return note.id.toString(QUuid::WithoutBraces).toUpper();
}

// A notes folder with Alpha, Beta, Gamma (in that list order).
struct Fixture {
    NotesFixture notes;
    std::unique_ptr<NotesManager> manager;
    std::unique_ptr<SidebarView> sidebar;

    explicit Fixture(const QStringList &names = {"Alpha", "Beta", "Gamma"})
    {
        Settings::shared().remove(SettingsKeys::sidebarSort);
        for (const QString &name : names)
            notes.write(name + ".md", (name + "\nbody of " + name.toLower()).toUtf8());
        manager = std::make_unique<NotesManager>(*notes.storage);
        // Put the list in the order given, whatever the folder listing order.
        for (const QString &name : names)
            manager->moveNoteToEnd(find(name).id);
        sidebar = std::make_unique<SidebarView>(manager.get());
        sidebar->resize(260, 600);
    }
    Note find(const QString &title) const
    {
        for (const Note &n : manager->notes())
            if (n.title() == title)
                return n;
        return {};
    }
    QStringList order() const { return titles(manager->notes()); }
    int rows() const { return sidebar->list()->model()->rowCount(); }
    // The titles the rows show (an end zone shows none).
    QStringList shown() const
    {
        QStringList list;
        for (int row = 0; row < rows(); ++row)
            list << sidebar->list()->model()->index(row, 0).data().toString();
        return list;
    }
};

// What a sidebar's header and list bar look like where the eye meets them:
// the typed search text against its field, the sort button's pressed face
// and the list's scroll thumb, each grabbed as drawn.
struct HeaderLook {
    int searchInk = 0;
    QRgb searchGround = 0;
    QRgb pressedSortFace = 0;
    QRgb thumb = 0;
    QRgb thumbGround = 0;
};

// One row per colour scheme: light, then dark.
void addSchemeRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

HeaderLook lookOf(SidebarView &sidebar)
{
    HeaderLook look;
    sidebar.setSearch(QStringLiteral("Wm"));
    QLineEdit *field = sidebar.searchField();
    const QImage header = sidebar.grab().toImage();
    const QRect fieldArea(field->mapTo(&sidebar, QPoint(0, 0)), field->size());
    // The text alone, short of the caret at its end: the caret blinks.
    QRect textArea = fieldArea;
    textArea.setWidth(field->fontMetrics().horizontalAdvance(field->text()));
    look.searchInk = Pixels::inkContrast(header, textArea);
    look.searchGround = Pixels::background(header, fieldArea);

    QToolButton *sort = sidebar.sortButton();
    sort->setDown(true);
    const QImage pressed = sort->grab().toImage();
    sort->setDown(false);
    look.pressedSortFace = pressed.pixel(2, pressed.height() / 2);

    QScrollBar *bar = sidebar.list()->verticalScrollBar();
    bar->setRange(0, 1000);
    bar->setPageStep(100);
    bar->setValue(0);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 1000;
    option.pageStep = 100;
    option.rect = QRect(0, 0, bar->sizeHint().width(), 300);
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(sidebar.palette().color(QPalette::Window));
    {
        QPainter p(&image);
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, bar);
    }
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    look.thumb = image.pixel(thumb.center());
    look.thumbGround = image.pixel(thumb.center().x(), 299);
    return look;
}
} // namespace

class TestSidebarView : public QObject
{
    Q_OBJECT
private slots:
    void wiredIntoTheMainWindow()
    {
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, true);
        QMainWindow window;
        window.setCentralWidget(new ContentView(&window));
        window.resize(900, 700);
        window.show();
        QTRY_VERIFY(window.findChild<MainView *>() && window.findChild<MainView *>()->notesManager());
        MainView *view = window.findChild<MainView *>();
        NotesManager *model = view->notesManager();
        auto *sidebar = qobject_cast<SidebarView *>(view->sidebar());
        auto *footer = qobject_cast<FooterView *>(view->footer());
        QVERIFY(sidebar && footer);
        QCOMPARE(sidebar->notesManager(), model);
        QVERIFY(view->sidebarColumn()->isAncestorOf(sidebar));
        QTRY_VERIFY(sidebar->isVisible());
        QVERIFY(view->statusOverlay()->findChild<GlassPill *>());
        QVERIFY(view->statusOverlay()->findChild<AIStatusIndicator *>());

        // The footer follows edits of the current note and switches of note.
        model->updateContent(QStringLiteral("Two words"));
        QTRY_COMPARE(footer->wordsLabel()->text(), QStringLiteral("2 words"));
        auto *pill = view->statusOverlay()->findChild<GlassPill *>();
        const qsizetype before = model->notes().size();
        pill->newNoteButton()->click();
        QCOMPARE(model->notes().size(), before + 1);
        QTRY_COMPARE(footer->charactersLabel()->text(), QStringLiteral("0 characters"));
        QCOMPARE(sidebar->list()->model()->rowCount(), int(before) + 2); // rows and the end zone
        model->select(model->notes().at(1));
        QTRY_COMPARE(footer->charactersLabel()->text(), QStringLiteral("9 characters"));
    }

    void headerTexts()
    {
        Fixture f;
        QCOMPARE(f.sidebar->searchField()->placeholderText(), QStringLiteral("Search"));
        QCOMPARE(f.sidebar->searchField()->accessibleName(), QStringLiteral("Search notes"));
        QCOMPARE(f.sidebar->clearButton()->accessibleName(), QStringLiteral("Clear search"));
        QCOMPARE(f.sidebar->sortButton()->toolTip(), QStringLiteral("Sort notes"));
        QCOMPARE(f.sidebar->sortButton()->accessibleName(), QStringLiteral("Sort notes"));
        QStringList items;
        for (QAction *a : f.sidebar->sortMenu()->actions())
            items << (a->isSeparator() ? "section:" + a->text() : a->text());
        QCOMPARE(items, QStringList({"section:Sort By", "Manual", "Last Edited", "Title"}));
    }

    // While a search is shown, typing searches the edited note again; any
    // other change searches every note.
    void searchFollowsEditsAndOtherChanges()
    {
        Fixture f;
        f.sidebar->setSearch("river");
        QCOMPARE(f.shown(), QStringList());
        f.manager->select(f.find("Beta"));
        f.manager->updateContent("Beta\nby the river");
        QTRY_COMPARE(f.shown(), QStringList{"Beta"});
        f.manager->select(f.find("Alpha"));
        f.manager->updateContent("Alpha\nriver too");
        f.manager->trashNote(f.find("Beta")); // with the edit still to be searched
        QTRY_COMPARE(f.shown(), QStringList{"Alpha"});
        f.manager->updateContent("Alpha\nriver still");
        f.manager->moveNoteToEnd(f.find("Alpha").id); // the same notes, at other places
        QTest::qWait(SidebarView::refreshIntervalMs + 50);
        QCOMPARE(f.shown(), QStringList{"Alpha"});
        f.manager->updateContent("Alpha\nno longer");
        QTRY_COMPARE(f.shown(), QStringList());
        // Another program's text comes in as any other change.
        f.notes.write("Gamma.md", "Gamma\ndown the river");
        f.manager->reconcileWithDisk();
        QTRY_COMPARE(f.shown(), QStringList{"Gamma"});
    }

    // A filtered list keeps its notes' places in the model's list. Until it
    // is filtered again, notes added, moved or trashed meanwhile never make
    // a row show another note.
    void filteredRowsKeepTheirNotesUntilFilteredAgain()
    {
        Fixture f;
        Settings::shared().setString(SettingsKeys::sidebarSort, QStringLiteral("title"));
        f.sidebar->setSearch("body of");
        auto shown = [&] { return f.shown(); };
        QCOMPARE(shown(), QStringList({"Alpha", "Beta", "Gamma"}));

        f.manager->createNote(); // at the top: every note moves down a place
        f.manager->moveNoteToEnd(f.find("Alpha").id);
        QCOMPARE(shown(), QStringList({"Alpha", "Beta", "Gamma"}));
        f.manager->trashNote(f.find("Beta"));
        QCOMPARE(shown(), QStringList({"Alpha", "", "Gamma"}));

        QTRY_COMPARE(shown(), QStringList({"Alpha", "Gamma"})); // filtered again
    }

    void searchShowsMatchesMessageAndEndZone()
    {
        Fixture f;
        QCOMPARE(f.shown(), QStringList({"Alpha", "Beta", "Gamma", ""})); // and the end zone
        QCOMPARE(f.rows(), 4); // three rows and the end zone
        QVERIFY(f.sidebar->hasEndZone());
        QVERIFY(!f.sidebar->clearButton()->isVisibleTo(f.sidebar.get()));

        f.sidebar->setSearch("BODY OF BÉTA");
        QCOMPARE(f.shown(), QStringList({"Beta"}));
        QCOMPARE(f.rows(), 1);
        QVERIFY(!f.sidebar->hasEndZone());
        QVERIFY(f.sidebar->clearButton()->isVisibleTo(f.sidebar.get()));

        // Only spaces: every note, but no reordering and the clear button shows.
        f.sidebar->setSearch("   ");
        QCOMPARE(f.rows(), 3);
        QVERIFY(!f.sidebar->canReorder());
        QVERIFY(!f.sidebar->hasEndZone());
        QVERIFY(f.sidebar->clearButton()->isVisibleTo(f.sidebar.get()));
        QVERIFY(!f.sidebar->noMatchLabel()->isVisibleTo(f.sidebar.get()));

        f.sidebar->setSearch("nothing like it");
        QCOMPARE(f.rows(), 0);
        QVERIFY(f.sidebar->noMatchLabel()->isVisibleTo(f.sidebar.get()));
        QCOMPARE(f.sidebar->noMatchLabel()->text(), QStringLiteral("No notes match"));

        f.sidebar->clearButton()->click();
        QCOMPARE(f.sidebar->search(), QString());
        QCOMPARE(f.rows(), 4);
        QVERIFY(!f.sidebar->noMatchLabel()->isVisibleTo(f.sidebar.get()));
    }

    // Typing shows the clear button without moving anything below it, and
    // "No notes match" stands 30 px under the search box: the list's own top
    // padding of 10 and the message's 20.
    void searchBoxKeepsItsHeightAndMessageItsPadding()
    {
        Fixture f;
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        auto *box = f.sidebar->findChild<QWidget *>(QStringLiteral("searchBox"));
        QVERIFY(box);
        auto place = [&](QWidget *w) { return QRect(w->mapTo(f.sidebar.get(), QPoint(0, 0)), w->size()); };
        const QRect boxBefore = place(box);
        const QRect listBefore = place(f.sidebar->list());
        f.sidebar->setSearch("nothing like it");
        QTRY_VERIFY(f.sidebar->noMatchLabel()->isVisible());
        QVERIFY(f.sidebar->clearButton()->isVisible());
        QCOMPARE(place(box), boxBefore);
        QLabel *message = f.sidebar->noMatchLabel();
        const int textTop = message->mapTo(f.sidebar.get(), message->contentsRect().topLeft()).y();
        QCOMPARE(textTop - (boxBefore.bottom() + 1), SidebarView::listTopPadding + 20);
        f.sidebar->setSearch("Alpha");
        QTRY_VERIFY(!f.sidebar->noMatchLabel()->isVisible());
        QCOMPARE(place(box), boxBefore);
        QTRY_COMPARE(place(f.sidebar->list()).top(), listBefore.top());
    }

    void sortMenuFollowsTheSettingInEveryWindow()
    {
        Fixture f;
        SidebarView other(f.manager.get());
        auto checked = [](SidebarView &s) {
            QStringList list;
            for (QAction *a : s.sortMenu()->actions())
                if (a->isChecked())
                    list << a->text();
            return list;
        };
        QCOMPARE(checked(*f.sidebar), QStringList{"Manual"});
        f.sidebar->sortMenu()->actions().at(3)->trigger(); // "Title"
        QCOMPARE(Settings::shared().string(SettingsKeys::sidebarSort), QStringLiteral("title"));
        QCOMPARE(checked(*f.sidebar), QStringList{"Title"});
        QCOMPARE(checked(other), QStringList{"Title"});
        f.sidebar->sortMenu()->actions().at(3)->trigger(); // again: still the one checked
        QCOMPARE(checked(*f.sidebar), QStringList{"Title"});
        QVERIFY(!other.hasEndZone());

        // An unknown stored order checks nothing, orders as manual and allows reordering.
        Settings::shared().setString(SettingsKeys::sidebarSort, "byColour");
        QCOMPARE(checked(*f.sidebar), QStringList{});
        QCOMPARE(Settings::shared().string(SettingsKeys::sidebarSort), QStringLiteral("byColour"));
        QVERIFY(f.sidebar->canReorder());
        QVERIFY(other.hasEndZone());
        QStringList otherRows;
        for (int row = 0; row < other.list()->model()->rowCount(); ++row)
            otherRows << other.list()->model()->index(row, 0).data().toString();
        QCOMPARE(otherRows, QStringList({"Alpha", "Beta", "Gamma", ""})); // and the end zone
    }

    void dropsOnRowsAndEndZone()
    {
        Fixture f;
        const Note alpha = f.find("Alpha"), beta = f.find("Beta"), gamma = f.find("Gamma");
        // Onto the row just below: it stays where it is; onto its own row: unchanged.
        QVERIFY(f.sidebar->dropNote({uuidText(alpha)}, beta));
        QVERIFY(f.sidebar->dropNote({uuidText(beta)}, beta));
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));
        // A dragged-in identifier moves the note like a row's own payload, in any case.
        QVERIFY(f.sidebar->dropNote({uuidText(gamma).toLower()}, alpha));
        QCOMPARE(f.order(), QStringList({"Gamma", "Alpha", "Beta"}));
        QVERIFY(f.sidebar->dropNoteAtEnd({uuidText(gamma), "ignored"}));
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));
        // An unknown identifier is accepted and changes nothing.
        QVERIFY(f.sidebar->dropNote({QUuid::createUuid().toString(QUuid::WithoutBraces)}, alpha));
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));

        // Other text, nothing, or an empty payload: refused everywhere.
        for (const QStringList &texts : {QStringList{"Beta"}, QStringList{}, QStringList{""}}) {
            QVERIFY(!f.sidebar->dropNote(texts, alpha));
            QVERIFY(!f.sidebar->dropNoteAtEnd(texts));
        }
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));

        // Sorted by title: rows drag empty text, and a row drop is refused
        // even with a real identifier.
        Settings::shared().setString(SettingsKeys::sidebarSort, "title");
        QCOMPARE(f.sidebar->dragPayload(alpha), QString());
        QVERIFY(!f.sidebar->dropNote({uuidText(gamma)}, alpha));
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));
        Settings::shared().setString(SettingsKeys::sidebarSort, "manual");
        QCOMPARE(f.sidebar->dragPayload(alpha), uuidText(alpha));
        f.sidebar->setSearch("a");
        QCOMPARE(f.sidebar->dragPayload(alpha), QString());
    }

    void dropTargetSurvivesLateLeaveReports()
    {
        Fixture f;
        const QUuid a = f.find("Alpha").id, b = f.find("Beta").id;
        f.sidebar->updateDropTarget(a, true);
        f.sidebar->updateDropTarget(b, true);
        f.sidebar->updateDropTarget(a, false); // late leave of A
        QCOMPARE(f.sidebar->dropTargetID(), std::optional<QUuid>(b));
        f.sidebar->updateDropTarget(b, false);
        f.sidebar->updateDropTarget(a, true); // leave before enter
        QCOMPARE(f.sidebar->dropTargetID(), std::optional<QUuid>(a));
        // A drop clears the indicator, accepted or not.
        QVERIFY(!f.sidebar->dropNote({"junk"}, f.find("Beta")));
        QCOMPARE(f.sidebar->dropTargetID(), std::nullopt);
        f.sidebar->setDropAtEnd(true);
        QVERIFY(!f.sidebar->dropNoteAtEnd({"junk"}));
        QVERIFY(!f.sidebar->dropAtEnd());
        // No indicator while reordering is off.
        Settings::shared().setString(SettingsKeys::sidebarSort, "lastEdited");
        f.sidebar->updateDropTarget(a, true);
        QCOMPARE(f.sidebar->dropTargetID(), std::nullopt);
        Settings::shared().remove(SettingsKeys::sidebarSort);
    }

    void dropEventsThroughTheList()
    {
        Fixture f;
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        QListView *list = f.sidebar->list();
        auto drop = [&](int row, const QString &text) {
            const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
            QMimeData mime;
            mime.setText(text);
            QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
            QDropEvent dropEvent(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &dropEvent);
            return dropEvent.isAccepted();
        };
        const QString gamma = uuidText(f.find("Gamma"));
        const QString alpha = uuidText(f.find("Alpha"));
        QVERIFY(drop(0, gamma));
        QCOMPARE(f.order(), QStringList({"Gamma", "Alpha", "Beta"}));
        // The old order fades out over the new one, then goes away.
        QCOMPARE(list->viewport()->findChildren<QLabel *>().size(), 1);
        QTRY_COMPARE(list->viewport()->findChildren<QLabel *>().size(), 0);
        QVERIFY(drop(3, gamma)); // the end zone
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));
        QVERIFY(!drop(1, "some prose"));
        QCOMPARE(f.order(), QStringList({"Alpha", "Beta", "Gamma"}));
        QVERIFY(drop(2, alpha));
        QCOMPARE(f.order(), QStringList({"Beta", "Alpha", "Gamma"}));
        QCOMPARE(f.sidebar->dropTargetID(), std::nullopt);
    }

    // A row pressed and moved past the drag distance starts a drag of its
    // own; the drag's events then go through the list's real handlers.
    void dragWithTheMouse_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("target"); // a row, or -1 for the end zone
        QTest::addColumn<bool>("reorders");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("onto a later row") << "manual" << "" << "Alpha" << 2 << true
                                          << QStringList{"Beta", "Alpha", "Gamma"};
        QTest::newRow("onto the first row") << "manual" << "" << "Gamma" << 0 << true
                                            << QStringList{"Gamma", "Alpha", "Beta"};
        QTest::newRow("onto the end zone") << "manual" << "" << "Alpha" << -1 << true
                                           << QStringList{"Beta", "Gamma", "Alpha"};
        QTest::newRow("sorted by title") << "title" << "" << "Alpha" << 2 << false
                                         << QStringList{"Alpha", "Beta", "Gamma"};
        QTest::newRow("search of spaces") << "manual" << "  " << "Alpha" << 2 << false
                                          << QStringList{"Alpha", "Beta", "Gamma"};
    }

    void dragWithTheMouse()
    {
        QFETCH(QString, sort);
        QFETCH(QString, search);
        QFETCH(QString, dragged);
        QFETCH(int, target);
        QFETCH(bool, reorders);
        QFETCH(QStringList, order);
        Fixture f;
        Settings::shared().setString(SettingsKeys::sidebarSort, sort);
        f.sidebar->setSearch(search);
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        QListView *list = f.sidebar->list();
        QWidget *viewport = list->viewport();
        auto rowOf = [&](const QString &title) {
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (list->model()->index(row, 0).data().toString() == title)
                    return row;
            return -1;
        };
        // The card of a row, without the gap above it.
        auto card = [&](int row) {
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            return cell.adjusted(0, row > 0 ? SidebarView::rowSpacing : SidebarView::listTopPadding, 0, 0);
        };
        const QRect from = card(rowOf(dragged));
        const Note note = f.find(dragged);
        const int endZone = list->model()->rowCount() - 1;
        const QPoint to = target >= 0 ? card(target).center()
                                      : list->visualRect(list->model()->index(endZone, 0)).center();
        // Where the 2 px accent line goes: 5 px above the card, or above the end zone's top.
        const int lineY = (target >= 0 ? card(target).top() : card(endZone).top()) - 5;
        const QColor accent = f.sidebar->palette().color(QPalette::Link);

        bool dragged_ = false;
        QString payload;
        QSize image;
        bool indicatorState = false;
        QColor lineColour;
        bool accepted = false;
        f.sidebar->setDragRunner([&](QDrag *drag) {
            dragged_ = true;
            payload = drag->mimeData()->text();
            image = drag->pixmap().deviceIndependentSize().toSize();
            QDragEnterEvent enter(from.center(), drag->supportedActions(), drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(to, drag->supportedActions(), drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
            indicatorState = target >= 0 ? f.sidebar->dropTargetID() == f.find(list->model()->index(target, 0).data().toString()).id
                                         : f.sidebar->dropAtEnd();
            lineColour = viewport->grab().toImage().pixelColor(viewport->width() / 2, lineY);
            QDropEvent drop(to, drag->supportedActions(), drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
            accepted = drop.isAccepted();
            return accepted ? drop.dropAction() : Qt::IgnoreAction;
        });
        f.manager->select(f.find("Beta"));

        // A move shorter than the drag distance is still a click.
        QTest::mousePress(viewport, Qt::LeftButton, {}, from.center());
        QTest::mouseMove(viewport, from.center() + QPoint(0, QApplication::startDragDistance() / 2));
        QVERIFY(!dragged_);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from.center());
        QCOMPARE(f.manager->currentNote()->title(), dragged);
        f.manager->select(f.find("Beta"));

        QTest::mousePress(viewport, Qt::LeftButton, {}, from.center());
        QTest::mouseMove(viewport, from.center() + QPoint(0, QApplication::startDragDistance() + 2));
        QVERIFY(dragged_);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        // The drag image: the title on one line, padded 12 across and 10 down.
        const QFontMetrics metrics(NoteRow::titleFont(list->font()));
        QCOMPARE(image, QSize(metrics.horizontalAdvance(dragged) + 24, metrics.height() + 20));
        QCOMPARE(payload, reorders ? uuidText(note) : QString());
        QCOMPARE(indicatorState, reorders);
        QCOMPARE(lineColour == accent, reorders);
        QCOMPARE(accepted, reorders);
        QCOMPARE(f.order(), order);
        // A drag is not a click, and nothing stays marked afterwards.
        QCOMPARE(f.manager->currentNote()->title(), QStringLiteral("Beta"));
        QCOMPARE(f.sidebar->dropTargetID(), std::nullopt);
        QVERIFY(!f.sidebar->dropAtEnd());
        Settings::shared().remove(SettingsKeys::sidebarSort);
    }

    // A drag held still near the list's bottom edge keeps scrolling it, and
    // the indicator follows the row that comes under the pointer.
    void dragNearTheEdgeKeepsScrolling()
    {
        QStringList names;
        for (int i = 1; i <= 30; ++i)
            names << QStringLiteral("Note %1").arg(i);
        Fixture f(names);
        f.sidebar->resize(260, 300);
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        QListView *list = f.sidebar->list();
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        const QPoint nearBottom(list->viewport()->width() / 2, list->viewport()->height() - 4);
        QMimeData mime;
        mime.setText(uuidText(f.find("Note 1")));
        QDragEnterEvent enter(nearBottom, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(nearBottom, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &move);
        // No further events: the list goes on scrolling by itself.
        QTRY_VERIFY(bar->value() > 100);
        const QModelIndex under = list->indexAt(nearBottom);
        QVERIFY(list->model()->index(under.row(), 0).data().isValid());
        QTRY_COMPARE(f.sidebar->dropTargetID(),
                     std::optional<QUuid>(f.find(list->indexAt(nearBottom).data().toString()).id));
        QDragLeaveEvent leave;
        QApplication::sendEvent(list->viewport(), &leave);
        const int stopped = bar->value();
        QTest::qWait(150);
        QCOMPARE(bar->value(), stopped);
        QCOMPARE(f.sidebar->dropTargetID(), std::nullopt);
    }

    void clickSelectsAndHighlightFollowsTheModel()
    {
        Fixture f;
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        QListView *list = f.sidebar->list();
        const QRect beta = list->visualRect(list->model()->index(1, 0));
        f.manager->select(f.find("Alpha"));
        // The 8 px gap above a card is not part of it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, beta.topLeft() + QPoint(20, 3));
        QCOMPARE(f.manager->currentNote()->title(), QStringLiteral("Alpha"));
        // Anywhere on the card, not only on its text.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, beta.bottomRight() - QPoint(4, 4));
        QCOMPARE(f.manager->currentNote()->title(), QStringLiteral("Beta"));
    }

    void escapeAndFocusNotification()
    {
        Fixture f;
        f.sidebar->show();
        f.sidebar->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.sidebar.get()));
        f.sidebar->focusSearch();
        QTRY_VERIFY(f.sidebar->searchFocused());
        QTest::keyClicks(f.sidebar->searchField(), "beta");
        QCOMPARE(f.rows(), 1);
        QTest::keyClick(f.sidebar->searchField(), Qt::Key_Escape);
        QCOMPARE(f.sidebar->search(), QString());
        QVERIFY(!f.sidebar->searchFocused());
        // The clear button empties the field and leaves the focus where it is.
        f.sidebar->focusSearch();
        QTRY_VERIFY(f.sidebar->searchFocused());
        QTest::keyClicks(f.sidebar->searchField(), "x");
        f.sidebar->clearButton()->click();
        QCOMPARE(f.sidebar->search(), QString());
        QVERIFY(f.sidebar->searchFocused());
    }

    void contextMenu()
    {
        Fixture f;
        RecordingDesktop desktop;
        const Note beta = f.find("Beta");
        std::unique_ptr<QMenu> menu(f.sidebar->contextMenuFor(beta));
        QStringList items;
        for (QAction *a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("---") : a->text());
        QCOMPARE(items, QStringList({"Open Containing Folder", "Export…", "---", "Move to Trash"}));
        ScriptedDialogs dialogs;
        dialogs.answerSavePanel(std::nullopt);
        menu->actions().at(1)->trigger(); // "Export…" asks where, for this note
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().kind, ScriptedDialogs::Shown::Kind::SavePanel);
        QCOMPARE(dialogs.shown.first().save.nameFieldValue, QStringLiteral("Beta"));
        menu->actions().at(0)->trigger();
        const QString betaPath = QDir(FileStorageService::shared().notesDirectory()).filePath(beta.filename);
        QCOMPARE(desktop.revealed, QList<QStringList>{{betaPath}});
        QCOMPARE(dialogs.alerts().size(), 0);
        // With no file manager an alert gives the note's path.
        desktop.revealAnswer = false;
        menu->actions().at(0)->trigger();
        QCOMPARE(dialogs.alerts().size(), 1);
        QVERIFY(dialogs.alerts().first().informativeText.endsWith("\n" + betaPath));
        // Also when the desktop's opener runs but finds nothing to open the
        // folder with (xdg-open exits 3).
        {
            OpenerScript opener(3);
            Desktop failing(opener.program());
            Desktop::setCurrent(&failing);
            menu->actions().at(0)->trigger();
            QTRY_COMPARE(dialogs.alerts().size(), 2);
            QVERIFY(dialogs.alerts().at(1).informativeText.endsWith("\n" + betaPath));
            QCOMPARE(opener.runs().size(), 1);
        }
        Desktop::setCurrent(&desktop);
        desktop.trashAnswer = TrashResult{};
        menu->actions().at(3)->trigger();
        QCOMPARE(f.order(), QStringList({"Alpha", "Gamma"}));
    }

    // "Move to Trash" is marked as destructive: its text is drawn in red,
    // not only its icon; the other items keep the menu's ink.
    void destructiveItemReadsRed_data() { addSchemeRows(); }
    void destructiveItemReadsRed()
    {
        QFETCH(bool, dark);
        const QPalette saved = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
        QApplication::setPalette(dark ? VellomarApp::darkPalette() : VellomarApp::lightPalette());
        Fixture f;
        std::unique_ptr<QMenu> menu(f.sidebar->contextMenuFor(f.find("Beta")));
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        const QImage shot = menu->grab().toImage();
        // Red pixels in an item's text, right of its icon.
        auto redInText = [&](QAction *action) {
            QRect text = menu->actionGeometry(action);
            text.setLeft(text.left() + text.width() / 3);
            int count = 0;
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x) {
                    const QRgb c = shot.pixel(x, y);
                    count += qRed(c) - std::max(qGreen(c), qBlue(c)) > 70 ? 1 : 0;
                }
            return count;
        };
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.at(3)->text(), QStringLiteral("Move to Trash"));
        QVERIFY2(redInText(actions.at(3)) > 20, qPrintable(QString::number(redInText(actions.at(3)))));
        QCOMPARE(redInText(actions.at(0)), 0);
        QCOMPARE(redInText(actions.at(1)), 0);
        menu->hide();
    }

    // A dragged row shows a card with round corners (radius 8) in the
    // rows' material: clear outside the corners, opaque material inside.
    void dragImageIsARoundCard_data() { addSchemeRows(); }
    void dragImageIsARoundCard()
    {
        QFETCH(bool, dark);
        const QPalette saved = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
        QApplication::setPalette(dark ? VellomarApp::darkPalette() : VellomarApp::lightPalette());
        Fixture f;
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        QPixmap pixmap;
        f.sidebar->setDragRunner([&](QDrag *drag) {
            pixmap = drag->pixmap();
            return Qt::IgnoreAction;
        });
        QWidget *viewport = f.sidebar->list()->viewport();
        const QPoint from = f.sidebar->list()->visualRect(f.sidebar->list()->model()->index(0, 0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, QApplication::startDragDistance() + 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        QVERIFY(!pixmap.isNull());
        const QImage image = pixmap.toImage();
        const int w = image.width(), h = image.height();
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        // Left of the title, inside the padding: the material, opaque.
        const QColor inside = image.pixelColor(NoteRow::horizontalPadding / 2, h / 2);
        const QColor material = NoteRow::thinMaterial(f.sidebar->palette());
        QCOMPARE(inside.alpha(), 255);
        QVERIFY2(std::abs(inside.red() - material.red()) <= 1 && std::abs(inside.green() - material.green()) <= 1
                     && std::abs(inside.blue() - material.blue()) <= 1,
                 qPrintable(inside.name() + " vs " + material.name()));
        QCOMPARE(DragImageMask::region(pixmap).contains(QPoint(0, 0)), false);
    }

    // The sidebar is a material of its own beside the editor in either
    // scheme, a visible step of lightness apart, with a hairline between.
    void sidebarStandsApartFromTheEditor_data() { addSchemeRows(); }
    void sidebarStandsApartFromTheEditor()
    {
        QFETCH(bool, dark);
        const QPalette saved = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
        QApplication::setPalette(dark ? VellomarApp::darkPalette() : VellomarApp::lightPalette());
        Settings::shared().setBoolean(SettingsKeys::sidebarVisible, true);
        QMainWindow window;
        window.setCentralWidget(new ContentView(&window));
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.findChild<MainView *>() && window.findChild<MainView *>()->sidebar()
                    && window.findChild<MainView *>()->sidebar()->isVisible());
        MainView *view = window.findChild<MainView *>();
        QWidget *sidebar = view->sidebar();
        const QImage shot = window.grab().toImage();
        // The mean lightness of a 20 × 20 patch (the backdrop has a grain).
        auto meanLuma = [&](QPoint topLeft) {
            int sum = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    sum += Pixels::luma(shot.pixel(topLeft + QPoint(x, y)));
            return sum / 400.0;
        };
        // Below the rows, and in the editor's right margin at the same height.
        const int y = sidebar->height() - 60;
        const double list = meanLuma(sidebar->mapTo(&window, QPoint(sidebar->width() / 2, y)));
        const QPoint editorAt = view->mapTo(&window, QPoint(view->width() - 40, 0));
        const double editor = meanLuma(QPoint(editorAt.x(), sidebar->mapTo(&window, QPoint(0, y)).y()));
        QVERIFY2(std::abs(list - editor) >= 6, qPrintable(QStringLiteral("%1 vs %2").arg(list).arg(editor)));
        const QPoint edge = sidebar->mapTo(&window, QPoint(sidebar->width() - 1, y));
        const int edgeLuma = Pixels::luma(shot.pixel(edge));
        QVERIFY2(std::abs(edgeLuma - list) >= 6 && std::abs(edgeLuma - editor) >= 6,
                 qPrintable(QStringLiteral("edge %1, list %2, editor %3").arg(edgeLuma).arg(list).arg(editor)));
    }

    // A scheme chosen while the sidebar stands (the pill, Settings, "Auto")
    // reaches its search field, its sort button and its scroll bar exactly
    // as if the sidebar had been built in that scheme.
    void liveSchemeSwitchLooksLikeAFreshStart_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("light to dark") << "light" << "dark";
        QTest::newRow("dark to light") << "dark" << "light";
        QTest::newRow("dark to auto") << "dark" << "system";
        QTest::newRow("auto to dark") << "system" << "dark";
    }

    void liveSchemeSwitchLooksLikeAFreshStart()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // "Auto" takes the desktop's palette, here the style's own: a third
        // scheme, unlike either of ours.
        QApplication::setPalette(QApplication::style()->standardPalette());
        Settings::shared().setString(SettingsKeys::appearanceMode, from);
        VellomarApp app;
        Fixture switched;
        switched.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(switched.sidebar.get()));
        const HeaderLook before = lookOf(*switched.sidebar);

        Settings::shared().setString(SettingsKeys::appearanceMode, to);
        QCoreApplication::processEvents();
        Fixture fresh;
        fresh.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.sidebar.get()));
        const HeaderLook expected = lookOf(*fresh.sidebar);
        const HeaderLook after = lookOf(*switched.sidebar);
        Settings::shared().setString(SettingsKeys::appearanceMode, QStringLiteral("light"));

        auto hex = [](QRgb c) { return QColor(c).name(); };
        QVERIFY(hex(before.searchGround) != hex(expected.searchGround)); // the scheme did change
        QVERIFY2(expected.searchInk >= 100, qPrintable(QString::number(expected.searchInk)));
        QCOMPARE(hex(after.searchGround), hex(expected.searchGround));
        QVERIFY2(std::abs(after.searchInk - expected.searchInk) <= 8,
                 qPrintable(QStringLiteral("%1 against %2").arg(after.searchInk).arg(expected.searchInk)));
        QCOMPARE(hex(after.pressedSortFace), hex(expected.pressedSortFace));
        QCOMPARE(hex(after.thumb), hex(expected.thumb));
        QVERIFY2(std::abs(Pixels::luma(expected.thumb) - Pixels::luma(expected.thumbGround)) >= 40, "thumb shows");
    }

    // Edits placed one by one among the rows give the rows that working out
    // every row afresh gives, in every order: rows come, go and move.
    void editsPlacedOneByOneGiveTheFullAnswer_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::newRow("manual") << "manual";
        QTest::newRow("title") << "title";
        QTest::newRow("last edited") << "lastEdited";
    }

    void editsPlacedOneByOneGiveTheFullAnswer()
    {
        QFETCH(QString, sort);
        const QStringList words = {"river", "stone", "Rivière", "garden", "RIVER bank", "paper"};
        QRandomGenerator rng(7);
        QStringList names;
        for (int i = 0; i < 60; ++i)
            names << words.at(rng.bounded(words.size())) + u' ' + QString::number(i);
        Fixture f(names);
        Settings::shared().setString(SettingsKeys::sidebarSort, sort);
        f.sidebar->setSearch("riviere");
        for (int round = 0; round < 40; ++round) {
            f.manager->select(f.manager->notes().at(rng.bounded(f.manager->notes().size())));
            f.manager->updateContent(words.at(rng.bounded(words.size())) + QStringLiteral(" edited ")
                                     + QString::number(round) + u'\n' + words.at(rng.bounded(words.size())));
            SidebarView fresh(f.manager.get());
            fresh.setSearch("riviere");
            QStringList expected;
            for (int row = 0; row < fresh.list()->model()->rowCount(); ++row)
                expected << fresh.list()->model()->index(row, 0).data().toString();
            QCOMPARE(f.shown(), expected);
        }
        Settings::shared().remove(SettingsKeys::sidebarSort);
    }

    // The rows' relative times are drawn again when they read otherwise,
    // and nothing wakes the sidebar in between, nor at all while it is
    // hidden or its window is in the background.
    void relativeTimesWakeWhenTheyChangeAndOnlyInTheActiveWindow()
    {
        Fixture f({"Alpha"});
        const QDateTime edited = f.find("Alpha").modifiedAt;
        // In a window of its own, as in the main window's split view.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        SidebarView *sidebar = f.sidebar.release();
        layout->addWidget(sidebar);
        window.resize(300, 600);
        // The sidebar's clock runs 59.5 s after the edit: the row reads
        // "59 seconds ago" and turns to "1 minute ago" half a second from now.
        const qint64 shift = QDateTime::currentDateTime().msecsTo(edited.addMSecs(59'500));
        RelativeTimeClock *clock = sidebar->relativeTimeClock();
        clock->setNow([shift] { return QDateTime::currentDateTime().addMSecs(shift); });
        QTimer *timer = clock->findChild<QTimer *>();
        QVERIFY(timer);
        QListView *list = sidebar->list();
        auto *counting = new CountingDelegate(list->itemDelegate(), list);
        list->setItemDelegate(counting);
        QVERIFY(!clock->isActive());

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(clock->isActive());
        QTRY_VERIFY(clock->deadline());
        QCOMPARE(*clock->deadline(), edited.addSecs(60));
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QVERIFY2(timer->interval() <= 500, qPrintable(QString::number(timer->interval())));

        // At the minute the row is drawn again, and the clock then waits for
        // the next one.
        QSignalSpy due(clock, &RelativeTimeClock::due);
        counting->painted.clear();
        QTRY_COMPARE(due.count(), 1);
        QTRY_VERIFY(counting->painted.contains(0));
        QTRY_VERIFY(clock->deadline());
        QCOMPARE(*clock->deadline(), edited.addSecs(120));
        QVERIFY2(timer->interval() > 59'000 && timer->interval() <= 60'000, qPrintable(QString::number(timer->interval())));

        // Another window takes the focus: no timer runs.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!clock->isActive());
        QVERIFY(!timer->isActive());
        QVERIFY(!clock->deadline());
        // Back in the sidebar's window the rows are drawn at once, and the
        // clock waits again.
        counting->painted.clear();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(counting->painted.contains(0));
        QTRY_VERIFY(timer->isActive());
        QCOMPARE(*clock->deadline(), edited.addSecs(120));
        // Hidden: no timer either.
        sidebar->hide();
        QVERIFY(!clock->isActive());
        QVERIFY(!timer->isActive());
    }

    void editsRepaintWithoutRebuildingTheList()
    {
        QStringList names = {"Alpha", "Beta", "Gamma"};
        for (int i = 4; i <= 30; ++i)
            names << QStringLiteral("Note %1").arg(i);
        Fixture f(names);
        f.manager->select(f.find("Beta"));
        QListView *list = f.sidebar->list();
        auto *counting = new CountingDelegate(list->itemDelegate(), list);
        list->setItemDelegate(counting);
        f.sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.sidebar.get()));
        QTRY_VERIFY(!counting->painted.isEmpty());
        QTest::qWait(50);
        counting->painted.clear();
        counting->sizeHints = 0;
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(list->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy moves(list->model(), &QAbstractItemModel::rowsMoved);
        f.manager->updateContent("Beta\nmore words");
        QCOMPARE(resets.count(), 0);
        // The edited row alone is told and repainted, shortly after, and the
        // rows are not laid out again (a list view lays out every row on any
        // dataChanged(), which costs ~18 ms a repaint at 10,000 notes).
        QTRY_VERIFY(counting->painted.contains(1));
        QTest::qWait(50);
        QCOMPARE(counting->painted.count(0) + counting->painted.count(2), 0);
        QVERIFY2(counting->sizeHints < 5, qPrintable(QString::number(counting->sizeHints)));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("Beta"));
        f.manager->updateContent("Bravo\nrenamed");
        QCOMPARE(f.sidebar->list()->model()->index(1, 0).data().toString(), QStringLiteral("Bravo"));
        // In last-edited order the edited note moves to the top.
        Settings::shared().setString(SettingsKeys::sidebarSort, "lastEdited");
        QCOMPARE(f.sidebar->list()->model()->index(0, 0).data().toString(), QStringLiteral("Bravo"));
        // While sorted, an edit moves its row alone to its new place.
        f.manager->select(f.find("Gamma"));
        QTest::qWait(5); // a later modification time than Bravo's
        resets.clear();
        moves.clear();
        f.manager->updateContent("Gamma\nedited later");
        QTRY_COMPARE(f.sidebar->list()->model()->index(0, 0).data().toString(), QStringLiteral("Gamma"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(f.sidebar->list()->model()->index(1, 0).data().toString(), QStringLiteral("Bravo"));
        Settings::shared().remove(SettingsKeys::sidebarSort);
    }
};

QTEST_MAIN(TestSidebarView)
#include "tst_sidebarview.moc"

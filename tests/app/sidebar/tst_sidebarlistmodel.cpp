// The sidebar's rows under Qt's own model checker: at a few thousand notes,
// every insert, move, removal and in-place change the rows report must be
// one that a view can follow, and after each one the rows must be those that
// working the list out afresh gives.

#include "app/sidebar/SidebarListModel.h"
#include "support/NotesFixture.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
constexpr int noteCount = 3000;

// A folder of generated notes: "Note 0000" to "Note 2999", each body with a
// few words from a small vocabulary, so that a search for one of them finds
// a scattered part of the list.
struct Generated {
    NotesFixture notes;
    std::unique_ptr<NotesManager> manager;

    Generated()
    {
        Settings::shared().remove(SettingsKeys::sidebarSort);
        static const QStringList words = {"river", "stone", "cloud", "ember", "harbour", "lantern"};
        QRandomGenerator random(29);
        for (int i = 0; i < noteCount; ++i) {
            QString body;
            for (int w = 0; w < 4; ++w)
                body += words.at(int(random.bounded(words.size()))) + QLatin1Char(' ');
            const QString title = QStringLiteral("Note %1").arg(i, 4, 10, QLatin1Char('0'));
            notes.write(title + QStringLiteral(".md"), (title + QLatin1Char('\n') + body).toUtf8(),
                        int(random.bounded(100000)));
        }
        manager = std::make_unique<NotesManager>(*notes.storage);
    }
};

// The note of each row, the end zone as a null identifier.
QList<QUuid> rowIDs(const SidebarListModel &model)
{
    QList<QUuid> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        const Note *note = model.noteAt(row);
        ids << (note ? note->id : QUuid());
    }
    return ids;
}

// The rows a model shows when it works `search` and `sort` out from scratch.
QList<QUuid> freshRows(NotesManager *manager, const QString &search, const QString &sort, bool endZone)
{
    SidebarListModel fresh(manager, nullptr);
    fresh.show(search, sort, endZone);
    return rowIDs(fresh);
}

// Counts what kind of change the rows reported.
struct Reports {
    QSignalSpy inserted, removed, moved, changed, reset;
    explicit Reports(SidebarListModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
          moved(model, &QAbstractItemModel::rowsMoved), changed(model, &QAbstractItemModel::dataChanged),
          reset(model, &QAbstractItemModel::modelReset)
    {
    }
    void clear()
    {
        inserted.clear();
        removed.clear();
        moved.clear();
        changed.clear();
        reset.clear();
    }
};
} // namespace

// Waits until the rows have taken an edit in, with any change of the list
// that followed it, and are those that working them out afresh gives.
#define SETTLED_AND_AGREES() QTRY_COMPARE(rowIDs(model), freshRows(m, search, sort, false))

class tst_SidebarListModel : public QObject
{
    Q_OBJECT
private slots:
    void manualOrderFollowsMovesInsertsRemovalsAndEdits();
    void editsUnderASortOrASearchMoveEnterAndLeaveRows_data();
    void editsUnderASortOrASearchMoveEnterAndLeaveRows();
};

void tst_SidebarListModel::manualOrderFollowsMovesInsertsRemovalsAndEdits()
{
    Generated g;
    NotesManager *m = g.manager.get();
    SidebarListModel model(m, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.show(QString(), QStringLiteral("manual"), true);
    QCOMPARE(model.rowCount(), noteCount + 1);
    QVERIFY(model.index(noteCount, 0).data(SidebarListModel::IsEndZoneRole).toBool());
    Reports reports(&model);
    auto agrees = [&] { return rowIDs(model) == freshRows(m, QString(), QStringLiteral("manual"), true); };

    // One note down the list, one up, one to the end.
    const QUuid down = model.noteAt(10)->id;
    m->moveNote(down, model.noteAt(2500)->id);
    QCOMPARE(reports.moved.count(), 1);
    QCOMPARE(model.noteAt(2499)->id, down);
    QVERIFY(agrees());
    const QUuid up = model.noteAt(2000)->id;
    m->moveNote(up, model.noteAt(5)->id);
    QCOMPARE(reports.moved.count(), 2);
    QCOMPARE(model.noteAt(5)->id, up);
    QVERIFY(agrees());
    const QUuid last = model.noteAt(0)->id;
    m->moveNoteToEnd(last);
    QCOMPARE(reports.moved.count(), 3);
    QCOMPARE(model.noteAt(noteCount - 1)->id, last);
    QVERIFY(agrees());
    QCOMPARE(reports.reset.count(), 0);

    // A new note comes in as one row at the top.
    reports.clear();
    m->createNote();
    QCOMPARE(reports.inserted.count(), 1);
    QCOMPARE(model.rowCount(), noteCount + 2);
    QCOMPARE(model.noteAt(0)->id, m->currentNote()->id);
    QVERIFY(agrees());

    // Typing in a note changes its row in place, once the edit is told.
    reports.clear();
    const Note edited = *model.noteAt(100);
    m->select(edited);
    m->updateContent(QStringLiteral("Retitled\nnew body"));
    QTRY_VERIFY(reports.changed.count() > 0);
    QCOMPARE(model.index(100, 0).data().toString(), QStringLiteral("Retitled"));
    QCOMPARE(reports.moved.count() + reports.inserted.count() + reports.removed.count(), 0);
    QVERIFY(agrees());

    // A note trashed leaves as one row.
    reports.clear();
    const Note gone = *model.noteAt(50);
    m->trashNote(gone);
    QCOMPARE(reports.removed.count(), 1);
    QCOMPARE(model.rowCount(), noteCount + 1);
    QVERIFY(!rowIDs(model).contains(gone.id));
    QVERIFY(agrees());
    QCOMPARE(reports.reset.count(), 0);

    // Reordering ends: the end zone goes as the last row.
    reports.clear();
    model.show(QString(), QStringLiteral("title"), false);
    QVERIFY(!rowIDs(model).contains(QUuid()));
    QCOMPARE(rowIDs(model), freshRows(m, QString(), QStringLiteral("title"), false));
}

void tst_SidebarListModel::editsUnderASortOrASearchMoveEnterAndLeaveRows_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("sort");
    QTest::addRow("title order") << QString() << QStringLiteral("title");
    QTest::addRow("last edited") << QString() << QStringLiteral("lastEdited");
    QTest::addRow("search, manual order") << QStringLiteral("river") << QStringLiteral("manual");
    QTest::addRow("search, title order") << QStringLiteral("river") << QStringLiteral("title");
    QTest::addRow("search, last edited") << QStringLiteral("harbour") << QStringLiteral("lastEdited");
}

void tst_SidebarListModel::editsUnderASortOrASearchMoveEnterAndLeaveRows()
{
    QFETCH(QString, search);
    QFETCH(QString, sort);
    Generated g;
    NotesManager *m = g.manager.get();
    SidebarListModel model(m, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.show(search, sort, false);
    const int shown = model.rowCount();
    QVERIFY(shown > 100);
    if (!search.isEmpty())
        QVERIFY(shown < noteCount);
    // Edits a note as the editor does: it becomes the current note first.
    auto edit = [&](const Note &note, const QString &text) {
        m->select(note);
        m->updateContent(text);
    };
    Reports reports(&model);
    const QString word = search.isEmpty() ? QStringLiteral("stone") : search;

    // A note in the middle is retitled to sort last, then first; under last
    // edited order any edit takes it to the top.
    const Note middle = *model.noteAt(shown / 2);
    edit(middle, QStringLiteral("Zz last\n") + word);
    SETTLED_AND_AGREES();
    edit(middle, QStringLiteral("Aa first\n") + word);
    SETTLED_AND_AGREES();
    if (sort != QLatin1String("manual"))
        QVERIFY(reports.moved.count() > 0);
    QVERIFY(rowIDs(model).contains(middle.id));

    // An edit in place that keeps its row's place.
    reports.clear();
    const Note kept = *model.noteAt(sort == QLatin1String("lastEdited") ? 0 : 3);
    edit(kept, kept.title() + QStringLiteral("\nmore ") + word);
    QTRY_VERIFY(reports.changed.count() > 0);
    SETTLED_AND_AGREES();

    if (search.isEmpty())
        return;
    // Under a search, a note that loses the word leaves the rows, and one
    // that gains it comes in.
    reports.clear();
    const Note leaving = *model.noteAt(1);
    edit(leaving, leaving.title() + QStringLiteral("\nnothing to find"));
    SETTLED_AND_AGREES();
    QVERIFY(!rowIDs(model).contains(leaving.id));
    QVERIFY(reports.removed.count() > 0);
    QCOMPARE(model.rowCount(), shown - 1);
    Note outside;
    const QList<QUuid> rows = rowIDs(model);
    for (const Note &n : m->notes())
        if (!rows.contains(n.id)) {
            outside = n;
            break;
        }
    QVERIFY(!outside.id.isNull());
    reports.clear();
    edit(outside, QStringLiteral("Mm found\n") + word);
    SETTLED_AND_AGREES();
    QVERIFY(rowIDs(model).contains(outside.id));
    QVERIFY(reports.inserted.count() > 0);
    QCOMPARE(reports.reset.count(), 0);
}

QTEST_MAIN(tst_SidebarListModel)
#include "tst_sidebarlistmodel.moc"

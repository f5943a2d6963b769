/*
 * Exercises the view shown when the notes folder cannot be found: its texts, its layout, and each
 * of its three buttons. Each test gives the view a FileStorageService rooted in a fresh temporary
 * folder and a folder path to report. A QSignalSpy counts the view's resolved signal while buttons
 * are clicked. Open-panel answers come from ScriptedDialogs and are queued before the clicks that
 * use them.
 */
#include "notes/storage/FileStorageService.h"
#include "app/settings/LocateFolderView.h"
#include "platform/Paths.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestLocateFolderView : public QObject
{
    Q_OBJECT
private slots:
    void showsTheMissingFolderAndThreeActions();
    void locateResolvesOnlyWhenAFolderIsChosen();
    void defaultFolderAlwaysResolves();
    void tryAgainResolvesOnceTheFolderIsBack();
};

void TestLocateFolderView::showsTheMissingFolderAndThreeActions()
{
    QTemporaryDir base;
    FileStorageService storage(base.path());
    LocateFolderView view("/media/usb/Notes", storage);
    view.resize(640, 480);
    // Collects the text of every QLabel child in any order, so these checks do not depend on where
    // each label sits.
    QStringList texts;
    for (QLabel *label : view.findChildren<QLabel *>())
        texts.append(label->text());
    QVERIFY(texts.contains("Your notes folder is missing"));
    QVERIFY(texts.contains("Vellomar cannot find /media/usb/Notes. If it is on a drive, connect it. If you renamed "
                           "or moved it, locate it."));
    QCOMPARE(view.locateButton()->text(), QStringLiteral("Locate\u2026"));
    QCOMPARE(view.defaultFolderButton()->text(), QStringLiteral("Use the Default Folder"));
    QCOMPARE(view.tryAgainButton()->text(), QStringLiteral("Try Again"));
    QVERIFY(view.tryAgainButton()->isFlat());

    // Top to bottom, centred: heading, explanation, the two buttons side by
    // side, then "Try Again".
    view.show();
    // Geometry is read only after the window is exposed, once the layout has placed its children.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLabel *heading = nullptr, *explanation = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>())
        (label->text().startsWith("Your") ? heading : explanation) = label;
    QVERIFY(heading && explanation);
    QVERIFY(heading->geometry().bottom() < explanation->geometry().top());
    // The explanation wraps within 380 pixels rather than stretching across the 640-pixel window.
    QVERIFY(explanation->width() <= 380);
    // Vertical centres within 2 pixels of each other mean the two buttons share a row. The next
    // check puts Locate on the left.
    QVERIFY(qAbs(view.locateButton()->geometry().center().y() - view.defaultFolderButton()->geometry().center().y()) <= 2);
    QVERIFY(view.locateButton()->geometry().right() < view.defaultFolderButton()->geometry().left());
    QVERIFY(explanation->geometry().bottom() < view.locateButton()->geometry().top());
    QVERIFY(view.locateButton()->geometry().bottom() < view.tryAgainButton()->geometry().top());
    // Centring allows 2 pixels for rounding. For example, a 640-wide view has its middle at 320,
    // so a centre from 318 to 322 passes.
    QVERIFY(qAbs(heading->geometry().center().x() - view.width() / 2) <= 2);
    QVERIFY(qAbs(view.tryAgainButton()->geometry().center().x() - view.width() / 2) <= 2);
    // The two buttons leave room around their texts.
    for (QPushButton *button : {view.locateButton(), view.defaultFolderButton()})
        QVERIFY2(button->width() - button->fontMetrics().horizontalAdvance(button->text()) >= 24,
                 qPrintable(button->text()));

    // A look at it: VELLOMAR_SCREENSHOT names a PNG to write.
    const QString shot = qEnvironmentVariable("VELLOMAR_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(view.grab().save(shot));
}

void TestLocateFolderView::locateResolvesOnlyWhenAFolderIsChosen()
{
    QTemporaryDir base, found;
    FileStorageService storage(base.path());
    ScriptedDialogs dialogs;
    // Answers are used in order: the first click gets no folder, as if cancelled, and the second
    // gets the found folder.
    dialogs.answerOpenPanel(std::nullopt);
    dialogs.answerOpenPanel(found.path());
    LocateFolderView view(base.path() + "/gone", storage);
    QSignalSpy resolved(&view, &LocateFolderView::resolved);

    QTest::mouseClick(view.locateButton(), Qt::LeftButton);
    // A cancelled panel leaves the view unresolved, yet it still counts as one shown dialog.
    QCOMPARE(resolved.count(), 0);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.first().open.title, QStringLiteral("Locate Notes Folder"));
    QCOMPARE(dialogs.shown.first().open.message, QStringLiteral("Locate your Vellomar notes folder."));
    QCOMPARE(dialogs.shown.first().open.prompt, QStringLiteral("Use This Folder"));

    QTest::mouseClick(view.locateButton(), Qt::LeftButton);
    QCOMPARE(resolved.count(), 1);
    // The chosen folder becomes the storage's notes directory and its state reads as OK.
    QCOMPARE(storage.notesDirectory(), found.path());
    QVERIFY(storage.folderState().isOk());
}

void TestLocateFolderView::defaultFolderAlwaysResolves()
{
    QTemporaryDir base;
    FileStorageService storage(base.path());
    LocateFolderView view(base.path() + "/gone", storage);
    QSignalSpy resolved(&view, &LocateFolderView::resolved);
    // Resolves on the first click and moves storage to the documents folder, which must exist
    // afterwards even though the base folder is fresh.
    QTest::mouseClick(view.defaultFolderButton(), Qt::LeftButton);
    QCOMPARE(resolved.count(), 1);
    QCOMPARE(storage.notesDirectory(), FileStorageService::makeDocumentsFolderURL());
    QVERIFY(QDir(storage.notesDirectory()).exists());
}

void TestLocateFolderView::tryAgainResolvesOnceTheFolderIsBack()
{
    QTemporaryDir base;
    FileStorageService storage(base.path());
    const QString missing = base.path() + "/drive/Notes";
    // Storage is pointed at a path under the temporary base that has not been created, so its
    // folder state starts as missing.
    storage.setNotesFolder(missing);
    LocateFolderView view(missing, storage);
    QSignalSpy resolved(&view, &LocateFolderView::resolved);
    QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
    // While the folder is still absent, Try Again leaves the view unresolved and the state
    // missing.
    QCOMPARE(resolved.count(), 0);
    QVERIFY(storage.folderState().isMissing());

    QVERIFY(QDir().mkpath(missing)); // the drive is connected again
    // Once the path exists, the same button resolves, and storage keeps the original path rather
    // than choosing a new one.
    QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
    QCOMPARE(resolved.count(), 1);
    QCOMPARE(storage.notesDirectory(), missing);
}

// QTEST_MAIN creates a QApplication, which these tests need because they build and show widgets.
QTEST_MAIN(TestLocateFolderView)
#include "tst_locatefolderview.moc"

/*
 * Tests the single-note and export-all flows of ExportService through ScriptedDialogs, which
 * queues answers for the save and open panels and records the panels and alerts shown, in order,
 * in shown and alerts(). Each note is built by noteWith and written into a TestFolder, and the
 * folder's bytes and entry list are compared with what the note held. PDF output is checked by
 * comparing the pdftotext word layout of the written file against PdfMaker output made with the
 * expected typeface. init clears the typeface and export-folder settings, so no test sees another
 * test's remembered folder or font.
 */
#include "export/ExportFormatModel.h"
#include "export/ExportService.h"
#include "export/PdfMaker.h"
#include "notes/storage/FolderCase.h"
#include "support/ScriptedDialogs.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "support/TestFolder.h"
#include "support/ScriptedFolderCase.h"

#include <QDir>
#include <QMimeDatabase>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using ExportService::Format;

namespace {

// Gives each note a new UUID and the current UTC time for both timestamps, so only the file name
// and content differ between notes.
Note noteWith(const QString &filename, const QString &content)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Note{QUuid::createUuid(), content, now, now, filename};
}

// Layout of a PDF's text (words and their boxes), for comparing two PDFs
// that differ only in their creation date.
QString layoutOf(const QByteArray &pdf, const QString &dir)
{
    // Each call writes to the same file name in dir, overwriting the last, and an unopenable path
    // yields an empty string.
    const QString path = dir + QStringLiteral("/layout.pdf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    f.close();
    QProcess p;
    // With -bbox, pdftotext prints each word with its bounding box as markup, and "-" sends it to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Waits at most 30 seconds, and whatever output arrived by then is used.
    p.waitForFinished(30000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The header holds the document's metadata; keep the pages only.
    return out.mid(out.indexOf(QStringLiteral("<page")));
}

} // namespace

class TestExportService : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, so each starts with the default typeface and
    // no remembered export folder.
    void init()
    {
        Settings::shared().remove(SettingsKeys::fontName);
        Settings::shared().remove(SettingsKeys::fontSize);
        Settings::shared().remove(SettingsKeys::exportFolder);
    }

    // Both panels start in the folder the last export went to while it is
    // there, else in the Documents folder: never in the working folder.
    void panelsStartInTheLastExportFolder()
    {
        TestFolder folder;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(QDir().mkpath(folder.filePath("one/two")));
        const QString one = QDir::cleanPath(folder.filePath("one"));
        const QString two = QDir::cleanPath(folder.filePath("one/two"));
        // The claim that panels never start in the working folder can only be tested if the
        // working folder is not Documents.
        QVERIFY(QDir::currentPath() != documents);
        ScriptedDialogs dialogs;
        const Note note = noteWith(QStringLiteral("Plan.md"), QStringLiteral("x"));

        dialogs.answerSavePanel(std::nullopt);
        ExportService::exportNote(note);
        dialogs.answerOpenPanel(std::nullopt);
        ExportService::exportAllNotes({note});
        QCOMPARE(dialogs.shown.at(0).save.directory, documents);
        QCOMPARE(dialogs.shown.at(1).open.directory, documents); // a cancelled panel remembers nothing

        // A save into one/two makes two the remembered folder, and the next open panel, shown[3],
        // starts there.
        dialogs.answerSavePanel(two + "/Plan.md");
        ExportService::exportNote(note);
        dialogs.answerOpenPanel(std::nullopt);
        ExportService::exportAllNotes({note});
        QCOMPARE(dialogs.shown.at(3).open.directory, two);

        // Choosing one in the open panel replaces the folder for the save panel too, at shown[5],
        // so both panels share one remembered folder.
        dialogs.answerOpenPanel(one);
        ExportService::exportAllNotes({note});
        dialogs.answerSavePanel(std::nullopt);
        ExportService::exportNote(note);
        QCOMPARE(dialogs.shown.at(5).save.directory, one);

        // The remembered folder is gone: Documents again.
        QVERIFY(QDir(one).removeRecursively());
        dialogs.answerSavePanel(std::nullopt);
        ExportService::exportNote(note);
        QCOMPARE(dialogs.shown.at(6).save.directory, documents);
    }

    void formats()
    {
        // This order fixes the save panel's type list, with Markdown at index 0 and PDF at 1, as
        // the switch lists in later tests assume.
        QCOMPARE(Format::allCases(), (QList<Format>{Format::Markdown, Format::Pdf}));
        QCOMPARE(Format(Format::Markdown).rawValue(), QStringLiteral("Markdown"));
        QCOMPARE(Format(Format::Pdf).rawValue(), QStringLiteral("PDF"));
        QCOMPARE(Format(Format::Pdf).id(), QStringLiteral("PDF"));
        QCOMPARE(Format::fromRawValue(QStringLiteral("Markdown")), std::optional<Format>(Format::Markdown));
        QCOMPARE(Format::fromRawValue(QStringLiteral("PDF")), std::optional<Format>(Format::Pdf));
        // fromRawValue matches exactly, so other case, surrounding whitespace, an empty string or
        // the suffix form all give nullopt.
        for (const char *other : {"markdown", "pdf", "Pdf", "", " PDF", "md"})
            QVERIFY2(!Format::fromRawValue(QString::fromLatin1(other)), other);
        // Markdown's content type follows the system MIME database: text/plain when the database
        // only has its default type for .md, else that type's name.
        const QMimeType md = QMimeDatabase().mimeTypeForFile(QStringLiteral("n.md"), QMimeDatabase::MatchExtension);
        QCOMPARE(Format(Format::Markdown).contentType(), md.isDefault() ? QStringLiteral("text/plain") : md.name());
        QCOMPARE(Format(Format::Pdf).contentType(), QStringLiteral("application/pdf"));
    }

    void formatModelDrivesThePanelWhileItLives()
    {
        // The panel lives on the heap so it can be deleted while the model still exists.
        auto *panel = new ExportService::Panel;
        ExportService::FormatModel model;
        model.setPanel(panel);
        // Markdown is the model's starting format.
        QCOMPARE(model.format(), Format(Format::Markdown));
        QSignalSpy formatSpy(&model, &ExportService::FormatModel::formatChanged);

        model.setFormat(Format::Pdf);
        QCOMPARE(panel->allowedContentTypes(), QStringList{QStringLiteral("application/pdf")});
        model.setFormat(Format::Markdown);
        QCOMPARE(panel->allowedContentTypes(), QStringList{Format(Format::Markdown).contentType()});
        // The spy connects after setPanel, so it counts only the two setFormat changes.
        QCOMPARE(formatSpy.count(), 2);

        delete panel;
        // The model follows the panel's lifetime: after deletion it holds null, and setFormat
        // still changes the format.
        QCOMPARE(model.panel(), nullptr);
        model.setFormat(Format::Pdf); // reaches no panel
        QCOMPARE(model.format(), Format(Format::Pdf));
    }

    void exportNoteWritesTheTextAsHeld()
    {
        TestFolder folder;
        ScriptedDialogs dialogs;
        // Line endings of every kind, no-break spaces, separators, a BOM in
        // the middle, several MB: the file holds exactly the note's text.
        const QString content = QString::fromUtf16(u"# T\r\na\u00A0b\rc\u2028d\u2029\uFEFF\U0001F600\n")
                                + QStringLiteral("line of text\r\n").repeated(300000);
        const QString target = folder.filePath(QStringLiteral("out.md"));
        dialogs.answerSavePanel(target);
        ExportService::exportNote(noteWith(QStringLiteral("Plan.md"), content));

        // Compared as UTF-8 bytes, so any change to line endings, the BOM, separators or no-break
        // spaces would show.
        QCOMPARE(folder.read(QStringLiteral("out.md")), content.toUtf8());
        QVERIFY(dialogs.alerts().isEmpty());
        QCOMPARE(dialogs.shown.size(), 1);
        const SavePanelRequest &panel = dialogs.shown.constFirst().save;
        // The name field is the note's file name without its extension.
        QCOMPARE(panel.nameFieldValue, QStringLiteral("Plan"));
        QCOMPARE(panel.types.size(), 2);
        QCOMPARE(panel.types[0].label, QStringLiteral("Markdown"));
        QCOMPARE(panel.types[0].suffix, QStringLiteral("md"));
        QCOMPARE(panel.types[1].label, QStringLiteral("PDF"));
        QCOMPARE(panel.types[1].suffix, QStringLiteral("pdf"));
        // Markdown, index 0, is the preselected type.
        QCOMPARE(panel.selectedType, 0);
        QVERIFY(panel.canCreateDirectories);
        QCOMPARE(folder.entries(), QStringList{QStringLiteral("out.md")}); // no temporary left behind
    }

    void nameField_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("field");
        // Only the last extension is removed: "v1.2 notes.md" keeps its inner dot, and a name with
        // no extension stays whole.
        QTest::newRow("no file") << "" << "";
        QTest::newRow("plain") << "Plan.md" << "Plan";
        QTest::newRow("dots inside") << "v1.2 notes.md" << "v1.2 notes";
        QTest::newRow("no extension") << "README" << "README";
    }

    void nameField()
    {
        QFETCH(QString, filename);
        QFETCH(QString, field);
        ScriptedDialogs dialogs;
        dialogs.answerSavePanel(std::nullopt); // cancelled: nothing else happens
        ExportService::exportNote(noteWith(filename, QStringLiteral("x")));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.constFirst().save.nameFieldValue, field);
    }

    void typeSwitchPicksTheFormat_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("untouched") << QList<int>{} << false;
        QTest::newRow("to PDF") << QList<int>{1} << true;
        QTest::newRow("to PDF and back") << QList<int>{1, 0} << false;
    }

    void typeSwitchPicksTheFormat()
    {
        QFETCH(QList<int>, switches);
        QFETCH(bool, pdf);
        TestFolder folder;
        ScriptedDialogs dialogs;
        // The second argument lists the type indexes picked before saving, and the last one
        // decides the format; the file is then read as "out", with no suffix added.
        dialogs.answerSavePanel(folder.filePath(QStringLiteral("out")), switches);
        ExportService::exportNote(noteWith(QStringLiteral("n.md"), QStringLiteral("# Title\n**b**")));
        const QByteArray bytes = folder.read(QStringLiteral("out"));
        // "%PDF-" is the header a PDF file starts with.
        QCOMPARE(bytes.startsWith("%PDF-"), pdf);
        if (!pdf)
            QCOMPARE(bytes, QByteArray("# Title\n**b**"));
        QVERIFY(dialogs.alerts().isEmpty());
    }

    void cancelledPanelWritesNothing()
    {
        TestFolder folder;
        ScriptedDialogs dialogs;
        // Switching to PDF before cancelling still writes nothing.
        dialogs.answerSavePanel(std::nullopt, {1});
        ExportService::exportNote(noteWith(QStringLiteral("n.md"), QStringLiteral("x")));
        dialogs.answerOpenPanel(std::nullopt);
        ExportService::exportAllNotes({noteWith(QStringLiteral("n.md"), QStringLiteral("x"))});
        QCOMPARE(dialogs.shown.size(), 2);
        QVERIFY(dialogs.alerts().isEmpty());
        QVERIFY(folder.entries().isEmpty());
    }

    void failedWriteShowsOneAlert_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QString>("name");
        QTest::newRow("markdown") << QList<int>{} << "out.md";
        QTest::newRow("pdf") << QList<int>{1} << "out.pdf";
    }

    void failedWriteShowsOneAlert()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QString, name);
        TestFolder folder;
        folder.write(QStringLiteral("file"), "keep");
        ScriptedDialogs dialogs;
        // The parent of the destination is a file: nothing can be written
        // there, whatever the permissions.
        dialogs.answerSavePanel(folder.filePath(QStringLiteral("file/") + name), switches);
        ExportService::exportNote(noteWith(QStringLiteral("n.md"), QStringLiteral("# x")));
        const QList<AlertRequest> alerts = dialogs.alerts();
        // One warning alert per failed export, with the destination's file name, not the full
        // path, in curly quotes.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].style, AlertRequest::Style::Warning);
        QCOMPARE(alerts[0].message, QStringLiteral("Export Failed"));
        QCOMPARE(alerts[0].informativeText,
                 QString::fromUtf16(u"The note couldn't be exported to \u201C") + name + QString::fromUtf16(u"\u201D."));
        QVERIFY(alerts[0].buttons.isEmpty()); // the platform's single default button
        // The file in the way is left as it was, and nothing else is created beside it.
        QCOMPARE(folder.entries(), QStringList{QStringLiteral("file")});
        QCOMPARE(folder.read(QStringLiteral("file")), QByteArray("keep"));
    }

    void markdownWriteOverADirectoryLeavesItAlone()
    {
        TestFolder folder;
        folder.write(QStringLiteral("out.md/inside"), "x");
        const Note note = noteWith(QStringLiteral("n.md"), QStringLiteral("text"));
        // write returns false instead of replacing the directory, and the file inside keeps its
        // bytes.
        QVERIFY(!ExportService::write(note, folder.filePath(QStringLiteral("out.md")), Format::Markdown));
        QCOMPARE(folder.read(QStringLiteral("out.md/inside")), QByteArray("x"));
        QCOMPARE(folder.entries(), QStringList{QStringLiteral("out.md")});
    }

    void pdfUsesTheTypefaceSettings_data()
    {
        QTest::addColumn<QString>("storedName"); // empty: absent
        QTest::addColumn<QString>("storedSize"); // empty: absent
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<double>("expectedSize");
        // Absent or unparsable values fall back to the defaults, and name and size fall back
        // separately: "abc" keeps the stored SF Mono name with the default size.
        QTest::newRow("defaults") << "" << "" << "New York" << 17.0;
        QTest::newRow("size not a number") << "SF Mono" << "abc" << "SF Mono" << 17.0;
        QTest::newRow("stored values") << "SF Pro" << "24" << "SF Pro" << 24.0;
        // Sizes no control writes read as the default: the PDF still has text.
        QTest::newRow("size nan") << "New York" << "nan" << "New York" << 17.0;
        QTest::newRow("size inf") << "New York" << "inf" << "New York" << 17.0;
        QTest::newRow("size -inf") << "SF Pro" << "-inf" << "SF Pro" << 17.0;
        QTest::newRow("size 0") << "SF Pro" << "0" << "SF Pro" << 17.0;
        QTest::newRow("size above the stepper") << "SF Mono" << "400" << "SF Mono" << 17.0;
    }

    void pdfUsesTheTypefaceSettings()
    {
        // Fails rather than skips when pdftotext is not found.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: install poppler-utils (scripts/dev installs it)");
        QFETCH(QString, storedName);
        QFETCH(QString, storedSize);
        QFETCH(QString, expectedName);
        QFETCH(double, expectedSize);
        // An empty column leaves the key absent, as init removed it.
        if (!storedName.isEmpty())
            Settings::shared().setString(SettingsKeys::fontName, storedName);
        if (!storedSize.isEmpty())
            Settings::shared().setString(SettingsKeys::fontSize, storedSize);

        TestFolder folder;
        const QString text = QStringLiteral("# Heading\nSome body text that is long enough to show the metrics.");
        QVERIFY(ExportService::write(noteWith(QStringLiteral("n.md"), text), folder.filePath(QStringLiteral("n.pdf")),
                                     Format::Pdf));
        const QString written = layoutOf(folder.read(QStringLiteral("n.pdf")), folder.path());
        // PdfMaker's output at the expected font is the reference; the layouts compare words and
        // boxes only, so differing creation dates don't matter.
        const QString expected = layoutOf(*PdfMaker::pdfData(text, expectedName, expectedSize), folder.path());
        // A size 5 points larger must give a different layout, which shows that the comparison is
        // sensitive to the size.
        const QString other = layoutOf(*PdfMaker::pdfData(text, expectedName, expectedSize + 5), folder.path());
        // "# Heading" must come out as the word Heading, so the Markdown is rendered rather than
        // printed as raw text.
        QVERIFY(written.contains(QStringLiteral(">Heading</word>")));
        QCOMPARE(written, expected);
        QVERIFY(written != other);
    }

    void exportAllNamesAreFree_data()
    {
        QTest::addColumn<bool>("ignoresCase");      // how the destination folder compares names
        QTest::addColumn<QStringList>("existing"); // files already in the folder ("dir/" for a folder)
        QTest::addColumn<QStringList>("filenames"); // the notes' file names, in list order
        QTest::addColumn<QStringList>("written");   // where each note's text must land
        // Each row is added once for each case mode, with the kind prefix keeping row names
        // unique.
        for (const bool ignoresCase : {false, true}) {
            const char *kind = ignoresCase ? "ignoring case: " : "telling case: ";
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow((kind + QByteArray(name)).constData()); };
            row("free names") << ignoresCase << QStringList{} << QStringList{"A.md", "B.md"}
                              << QStringList{"A.md", "B.md"};
            // A taken name gets " 2" before the extension.
            row("existing file") << ignoresCase << QStringList{"Plan.md"} << QStringList{"Plan.md"}
                                 << QStringList{"Plan 2.md"};
            // Plan.md becomes Plan 2.md, which then takes the second note's name, so that note
            // becomes Plan 2 2.md: a number is appended to the whole stem, never bumped.
            row("number meets another name") << ignoresCase << QStringList{"Plan.md"}
                                             << QStringList{"Plan.md", "Plan 2.md"}
                                             << QStringList{"Plan 2.md", "Plan 2 2.md"};
            // An empty file name exports as Untitled.md, and later ones in the batch are numbered
            // from 2.
            row("untitled") << ignoresCase << QStringList{} << QStringList{"", "", ""}
                            << QStringList{"Untitled.md", "Untitled 2.md", "Untitled 3.md"};
            // 252 p's plus ".md" is 255 characters; for " 2" to fit, the stem is cut to 250, so
            // 250 + 2 + 3 is again 255.
            row("numbered name at the length limit")
                << ignoresCase << QStringList{QString(252, u'p') + ".md"} << QStringList{QString(252, u'p') + ".md"}
                << QStringList{QString(250, u'p') + " 2.md"};
            // Exporting into a folder that already holds files of those names renames every note.
            row("the notes folder itself") << ignoresCase << QStringList{"A.md", "B.md"}
                                           << QStringList{"A.md", "B.md"} << QStringList{"A 2.md", "B 2.md"};
        }
        // Names that differ only in case are one name where the folder
        // ignores case, and two where it tells case apart.
        QTest::newRow("ignoring case: case within the batch")
            << true << QStringList{} << QStringList{"Plan.md", "plan.md"} << QStringList{"Plan.md", "plan 2.md"};
        QTest::newRow("ignoring case: case against the folder")
            << true << QStringList{"PLAN.md"} << QStringList{"plan.md"} << QStringList{"plan 2.md"};
        // untitled.md blocks Untitled.md when case is ignored, and a folder named Untitled 2.md
        // blocks that name too, leaving Untitled 3.md.
        QTest::newRow("ignoring case: folder of that name") << true << QStringList{"untitled.md", "Untitled 2.md/"}
                                                            << QStringList{""} << QStringList{"Untitled 3.md"};
        QTest::newRow("telling case: case within the batch")
            << false << QStringList{} << QStringList{"Plan.md", "plan.md"} << QStringList{"Plan.md", "plan.md"};
        QTest::newRow("telling case: case against the folder")
            << false << QStringList{"plan.md"} << QStringList{"Plan.md"} << QStringList{"Plan.md"};
        // When case is told apart, untitled.md does not block Untitled.md, but a folder of exactly
        // that name does.
        QTest::newRow("telling case: folder of that name") << false << QStringList{"untitled.md", "Untitled.md/"}
                                                           << QStringList{""} << QStringList{"Untitled 2.md"};
    }

    void exportAllNamesAreFree()
    {
        QFETCH(bool, ignoresCase);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, filenames);
        QFETCH(QStringList, written);
        TestFolder folder;
        const QString destination = folder.path();
        // Answers whether the chosen destination ignores case as the row says, and returns nullopt
        // for any other path; cleanPath makes differently spelled forms of the same path compare
        // equal.
        const ScriptedFolderCase decision([=](const QString &asked) -> std::optional<bool> {
            if (QDir::cleanPath(asked) == QDir::cleanPath(destination))
                return ignoresCase;
            return std::nullopt;
        });
        for (const QString &e : existing) {
            if (e.endsWith(u'/'))
                QVERIFY(QDir(folder.path()).mkdir(e.chopped(1)));
            else
                folder.write(e, "existing " + e.toUtf8());
        }
        QList<Note> notes;
        for (int i = 0; i < filenames.size(); ++i)
            notes << noteWith(filenames[i], QStringLiteral("note %1\r\n\u00A0").arg(i));

        ScriptedDialogs dialogs;
        dialogs.answerOpenPanel(folder.path());
        ExportService::exportAllNotes(notes);

        QVERIFY(dialogs.alerts().isEmpty());
        const OpenPanelRequest &panel = dialogs.shown.constFirst().open;
        // The panel offers folders only, not files, and lets the user create one.
        QVERIFY(panel.canChooseDirectories);
        QVERIFY(!panel.canChooseFiles);
        QVERIFY(panel.canCreateDirectories);
        QCOMPARE(panel.prompt, QStringLiteral("Export"));
        QCOMPARE(panel.title, QStringLiteral("Export All Notes"));
        QCOMPARE(panel.message, QStringLiteral("Choose a folder for the exported notes"));

        for (int i = 0; i < notes.size(); ++i)
            QCOMPARE(folder.read(written[i]), notes[i].content.toUtf8());
        for (const QString &e : existing)
            if (!e.endsWith(u'/'))
                QCOMPARE(folder.read(e), "existing " + e.toUtf8());
        // Counting entries shows that nothing extra was left: the existing entries plus exactly
        // one file per note.
        QCOMPARE(folder.entries().size(), existing.size() + written.size());
    }

    void exportAllOfNothing()
    {
        TestFolder folder;
        ScriptedDialogs dialogs;
        dialogs.answerOpenPanel(folder.path());
        // An empty list still shows the panel once but writes nothing.
        ExportService::exportAllNotes({});
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(folder.entries().isEmpty());
    }

    void exportAllReportsFailuresOnce_data()
    {
        QTest::addColumn<QStringList>("filenames");
        QTest::addColumn<int>("writtenCount");
        QTest::addColumn<QString>("text");
        // 300 characters plus ".md" is longer than a file name may be, so only that note fails and
        // the others are still written.
        const QString tooLong = QString(300, u'x') + QStringLiteral(".md"); // longer than a file name may be
        // The message counts failed notes out of all notes and names only the destination folder's
        // last component.
        QTest::newRow("one of three") << QStringList{"a.md", tooLong, "b.md"} << 2
                                      << QString::fromUtf16(u"1 of 3 notes couldn't be exported to \u201Cdest\u201D.");
        QTest::newRow("one of one") << QStringList{tooLong} << 0
                                    << QString::fromUtf16(u"1 of 1 notes couldn't be exported to \u201Cdest\u201D.");
    }

    void exportAllReportsFailuresOnce()
    {
        QFETCH(QStringList, filenames);
        QFETCH(int, writtenCount);
        QFETCH(QString, text);
        TestFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dest")));
        QList<Note> notes;
        for (const QString &f : filenames)
            notes << noteWith(f, QStringLiteral("text"));
        ScriptedDialogs dialogs;
        dialogs.answerOpenPanel(folder.filePath(QStringLiteral("dest")));
        ExportService::exportAllNotes(notes);
        const QList<AlertRequest> alerts = dialogs.alerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].message, QStringLiteral("Export Failed"));
        QCOMPARE(alerts[0].informativeText, text);
        // Counts plain files, hidden ones included, so a leftover hidden temporary would change
        // the count.
        QCOMPARE(QDir(folder.filePath(QStringLiteral("dest"))).entryList(QDir::Files | QDir::Hidden).size(),
                 writtenCount);
    }

    void exportAllIntoAFolderThatIsNot()
    {
        TestFolder folder;
        folder.write(QStringLiteral("plain file"), "keep");
        ScriptedDialogs dialogs;
        // The chosen folder is a plain file, so every note fails, the untitled one too, and a
        // single alert reports 2 of 2.
        dialogs.answerOpenPanel(folder.filePath(QStringLiteral("plain file")));
        ExportService::exportAllNotes({noteWith(QStringLiteral("a.md"), QStringLiteral("x")),
                                       noteWith(QString(), QStringLiteral("y"))});
        QCOMPARE(dialogs.alerts().size(), 1);
        QCOMPARE(dialogs.alerts()[0].informativeText,
                 QString::fromUtf16(u"2 of 2 notes couldn't be exported to \u201Cplain file\u201D."));
        // The plain file keeps its bytes, and nothing is created beside it.
        QCOMPARE(folder.entries(), QStringList{QStringLiteral("plain file")});
        QCOMPARE(folder.read(QStringLiteral("plain file")), QByteArray("keep"));
    }
};

QTEST_MAIN(TestExportService)
#include "tst_exportservice.moc"

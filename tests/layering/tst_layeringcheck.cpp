/*
 * Checks LayeringCheck against a checked-in fixture, an order file and a small src tree, copied
 * into a temporary folder for each test. FixtureCopy can overwrite or add files, so each data row
 * changes one file and expects exactly one finding, or none. findings strips the temporary path,
 * so expected texts are written relative to the copy. The last test runs the command-line program
 * as a child process and checks its exit codes and output. LAYERING_FIXTURE and
 * LAYERING_CHECK_PROGRAM are compile-time macros naming the fixture folder and the program.
 */
#include "LayeringCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A copy of the checked-in fixture (an order file and a small src/ tree that
// keeps it) with some files replaced or added.
class FixtureCopy
{
public:
    // Copies every fixture file, making folders as needed. Each replaced entry, a relative path
    // and its contents, then overwrites a copied file or adds a new one.
    explicit FixtureCopy(const QHash<QString, QString> &replaced = {})
    {
        const QDir from(QStringLiteral(LAYERING_FIXTURE));
        QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = from.relativeFilePath(it.next());
            QDir().mkpath(QFileInfo(path(relative)).path());
            // On failure QVERIFY returns from the constructor and marks the test failed, leaving a
            // partial copy.
            QVERIFY(QFile::copy(it.filePath(), path(relative)));
        }
        for (auto change = replaced.begin(); change != replaced.end(); ++change) {
            QDir().mkpath(QFileInfo(path(change.key())).path());
            QFile file(path(change.key()));
            // Truncate keeps shorter contents from leaving the tail of the copied file.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(change.value().toUtf8());
        }
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    LayeringCheck::Result check() const { return LayeringCheck::run(path("src"), path("layers.txt")); }

    // Findings as text, the order file shown by its name only.
    QStringList findings() const
    {
        QStringList texts;
        for (const LayeringCheck::Finding &finding : check().findings)
            texts << finding.text().replace(m_dir.path() + QLatin1Char('/'), QString());
        return texts;
    }

private:
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

class TestLayeringCheck : public QObject
{
    Q_OBJECT

private slots:
    // The fixture keeps its order, and every file, include and link in it is
    // read (main.cpp's include is the program's own and not counted).
    void fixtureKeepsItsOrder()
    {
        const FixtureCopy fixture;
        const LayeringCheck::Result result = fixture.check();
        QCOMPARE(fixture.findings(), QStringList());
        // These counts hold for the fixture as checked in; changing the fixture means updating
        // them.
        QCOMPARE(result.files, 12);
        QCOMPARE(result.includes, 11);
        QCOMPARE(result.links, 7);
    }

    void upwardStepIsNamedWithItsLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("finding");

        QTest::newRow("include in a source file")
            << "src/text/Words.cpp" << "#include \"text/Words.h\"\n#include \"app/Window.h\"\n"
            << "src/text/Words.cpp:2: includes \"app/Window.h\": text may not use app (beneath text: platform)";
        // No linker sees this one: nothing of storage is compiled into text.
        QTest::newRow("header-only piece")
            << "src/text/Rules.h" << "#pragma once\n\n#include \"storage/Store.h\"\n\ninline int rule() { return 1; }\n"
            << "src/text/Rules.h:3: includes \"storage/Store.h\": text may not use storage (beneath text: platform)";
        // Spaces before and after '#' still match the include pattern.
        QTest::newRow("include between peers")
            << "src/markdown/Parser.cpp" << "#include \"markdown/Parser.h\"\n  #  include \"storage/Store.h\"\n"
            << "src/markdown/Parser.cpp:2: includes \"storage/Store.h\": markdown may not use storage (beneath "
               "markdown: platform, text)";
        // Resolved beside the file: platform/../text/Words.h cleans to text/Words.h, which exists,
        // so it is judged as a step to text.
        QTest::newRow("include beside the file that climbs out of its folder")
            << "src/platform/Clock.cpp" << "#include \"../text/Words.h\"\n"
            << "src/platform/Clock.cpp:1: includes \"../text/Words.h\": platform may not use text (beneath platform: "
               "nothing)";
        // From app/ this cleans to "../support/Fake.h", which still climbs out. The name alone
        // also starts with "../", so it is outside the tree.
        QTest::newRow("include from outside the tree")
            << "src/app/Window.cpp" << "#include \"../../support/Fake.h\"\n"
            << "src/app/Window.cpp:1: includes \"../../support/Fake.h\": not a file under src/";
        QTest::newRow("include of a file that is not there")
            << "src/app/Window.cpp" << "\n#include \"text/Gone.h\"\n"
            << "src/app/Window.cpp:2: includes \"text/Gone.h\": no such file under src/";
        QTest::newRow("include of the program's own file")
            << "src/app/Window.cpp" << "#include \"main.cpp\"\n"
            << "src/app/Window.cpp:1: includes \"main.cpp\": a file of the program itself, above every area";
        QTest::newRow("LINKS entry")
            << "src/text/CMakeLists.txt"
            << "vellomar_add_area(vellomar_text\n  SOURCES Words.cpp Words.h Rules.h\n  LINKS vellomar_platform\n"
               "        vellomar_markdown)\n"
            << "src/text/CMakeLists.txt:4: vellomar_text links vellomar_markdown: text may not use markdown (beneath "
               "text: platform)";
        QTest::newRow("target_link_libraries")
            << "src/storage/CMakeLists.txt"
            << "vellomar_add_area(vellomar_storage SOURCES Store.cpp Store.h LINKS vellomar_text)\n"
               "target_link_libraries(vellomar_storage PUBLIC vellomar_app)\n"
            << "src/storage/CMakeLists.txt:2: vellomar_storage links vellomar_app: storage may not use app (beneath "
               "storage: platform, text)";
        // Of the expression's words only vellomar_text is a defined target, so it alone is judged.
        QTest::newRow("link inside a generator expression")
            << "src/platform/CMakeLists.txt"
            << "vellomar_add_area(vellomar_platform SOURCES Clock.cpp Clock.h\n"
               "  LINKS \"$<LINK_LIBRARY:WHOLE_ARCHIVE,vellomar_text>\")\n"
            << "src/platform/CMakeLists.txt:2: vellomar_platform links vellomar_text: platform may not use text "
               "(beneath platform: nothing)";
        QTest::newRow("link to a target no area defines")
            << "src/app/CMakeLists.txt" << "vellomar_add_area(vellomar_app SOURCES Window.cpp LINKS vellomar_nowhere)\n"
            << "src/app/CMakeLists.txt:1: vellomar_app links vellomar_nowhere, which no area defines";
        QTest::newRow("folder missing from the order")
            << "src/extra/Extra.cpp" << "#include \"text/Words.h\"\n" << "src/extra/Extra.cpp: in no area of the order";
        // Only the forward reference fails. text keeps platform, and the later lines naming text
        // or markdown are accepted.
        QTest::newRow("order naming an area before it is declared")
            << "layers.txt" << "platform:\ntext: platform markdown\nstorage: text\nmarkdown: text\napp: storage markdown\n"
            << "layers.txt:2: text names markdown beneath it, which is not declared above it";
        // The order itself parses cleanly; only the folder check fails.
        QTest::newRow("order naming a folder that is not there")
            << "layers.txt" << "platform:\ntext: platform\nstorage: text\nmarkdown: text\napp: storage markdown\nexport: app\n"
            << "layers.txt:6: export is not a folder under src/";
    }

    void upwardStepIsNamedWithItsLine()
    {
        QFETCH(QString, file);
        QFETCH(QString, contents);
        QFETCH(QString, finding);
        const FixtureCopy fixture({{file, contents}});
        // Exactly one finding, so the change breaks nothing else in the fixture.
        QCOMPARE(fixture.findings(), QStringList{finding});
    }

    // What only looks like a step: commented out, or a file the build makes.
    void whatIsNotAStep_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("contents");

        QTest::newRow("include in a line comment")
            << "src/text/Words.cpp" << "#include \"text/Words.h\"\n// #include \"app/Window.h\"\n";
        QTest::newRow("include in a block comment")
            << "src/text/Words.cpp" << "#include \"text/Words.h\" /* was:\n#include \"app/Window.h\"\n*/\n";
        QTest::newRow("link in a line comment")
            << "src/text/CMakeLists.txt"
            << "vellomar_add_area(vellomar_text SOURCES Words.cpp # LINKS vellomar_app\n  LINKS vellomar_platform)\n";
        QTest::newRow("link in a bracket comment")
            << "src/text/CMakeLists.txt"
            << "#[[ target_link_libraries(vellomar_text PRIVATE vellomar_app) ]]\n"
               "vellomar_add_area(vellomar_text SOURCES Words.cpp LINKS vellomar_platform)\n";
        QTest::newRow("files moc and uic make")
            << "src/text/Words.cpp"
            << "#include \"text/Words.h\"\n#include \"Words.moc\"\n#include \"moc_Words.cpp\"\n#include \"ui_Words.h\"\n";
    }

    void whatIsNotAStep()
    {
        QFETCH(QString, file);
        QFETCH(QString, contents);
        const FixtureCopy fixture({{file, contents}});
        // No finding at all, so commented and generated includes are neither judged nor reported
        // as missing.
        QCOMPARE(fixture.findings(), QStringList());
    }

    // The program CTest runs: 0 on a tree that keeps the order, 1 with the
    // step on its error output when one reaches up, 2 when misused.
    void programExitsWithTheVerdict()
    {
        const FixtureCopy good;
        // A header in the lowest area that includes the top area.
        const FixtureCopy bad({{"src/platform/Clock.h", "#pragma once\n#include \"app/Window.h\"\n"}});
        struct Run
        {
            int code;
            QByteArray out, err;
        };
        auto run = [](const QStringList &arguments) {
            QProcess process;
            process.start(QStringLiteral(LAYERING_CHECK_PROGRAM), arguments);
            // QVERIFY returns from the function it sits in. Wrapping it in a lambda called on the
            // spot lets the outer lambda still return a Run. The wait is at most 30 seconds.
            [&] { QVERIFY(process.waitForFinished(30000)); }();
            return Run{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
        };

        const Run passes = run({good.path("src"), good.path("layers.txt")});
        QCOMPARE(passes.code, 0);
        QVERIFY2(passes.out.contains("none reaches up"), passes.out.constData());

        const Run fails = run({bad.path("src"), bad.path("layers.txt")});
        QCOMPARE(fails.code, 1);
        QVERIFY2(fails.err.contains("src/platform/Clock.h:2: includes \"app/Window.h\": platform may not use app"),
                 fails.err.constData());

        // No arguments gives the usage message and exit code 2.
        QCOMPARE(run({}).code, 2);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestLayeringCheck)
#include "tst_layeringcheck.moc"

// The floor of the typing benchmarks: a bare QPlainTextEdit in a window of
// its own, holding the file named on the command line, with nothing of
// Vellomar's (no styling, no model, no saving). The keys typed into it cost
// what Qt's own text editing costs.
//   bare_editor FILE [TEXT]
// With TEXT, the caret starts at the end of the first line that holds it
// (else at the start), as a search would leave it.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Bare editor"));
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (file.open(QIODevice::ReadOnly))
            editor.setPlainText(QString::fromUtf8(file.readAll()));
    }
    if (argc > 2) {
        QTextCursor found = editor.document()->find(QString::fromLocal8Bit(argv[2]));
        if (!found.isNull()) {
            found.movePosition(QTextCursor::EndOfBlock);
            editor.setTextCursor(found);
        }
    }
    editor.resize(1000, 900);
    editor.show();
    return app.exec();
}

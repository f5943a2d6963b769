// Checks that every include and every link under a source folder reaches
// only its own area or one beneath it in the allowed order:
//     layering_check <src folder> <order file>
// Prints each upward step with its file and line and exits 1 when there is
// one; exits 0 and prints what it read otherwise.
#include "LayeringCheck.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 3) {
        err << "usage: layering_check <src folder> <order file>\n";
        return 2;
    }
    const LayeringCheck::Result result = LayeringCheck::run(arguments.at(1), arguments.at(2));
    for (const LayeringCheck::Finding &finding : result.findings)
        err << finding.text() << '\n';
    out << result.files << " files, " << result.includes << " includes and " << result.links
        << " links read; ";
    if (!result.findings.isEmpty()) {
        out << result.findings.size() << " against the order\n";
        return 1;
    }
    out << "none reaches up\n";
    return 0;
}

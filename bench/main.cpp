/*
 * Entry point of the benchmark executable. It chooses the offscreen platform unless
 * QT_QPA_PLATFORM is already set, then runs the registered case named by the first argument with
 * the remaining arguments and returns that case's result as the exit code.
 */
#include "BenchRegistry.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    // With no arguments, prints the list and exits with 1. With --list, prints the same list and
    // exits with 0.
    if (args.isEmpty() || args.first() == QLatin1String("--list")) {
        out << "usage: vellomar_bench <case> [args]\ncases:\n";
        for (const auto &[name, entry] : BenchRegistry::cases())
            out << "  " << QString::fromStdString(name) << "  " << QString::fromStdString(entry.help) << "\n";
        return args.isEmpty() ? 1 : 0;
    }
    const auto it = BenchRegistry::cases().find(args.first().toStdString());
    if (it == BenchRegistry::cases().end()) {
        out << "unknown case " << args.first() << "\n";
        return 1;
    }
    return it->second.run(args.mid(1));
}

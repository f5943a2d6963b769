#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationName(QStringLiteral("Vellomar"));
    QApplication::setApplicationVersion(QStringLiteral(VELLOMAR_VERSION));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vellomar"));
    window.resize(860, 940);
    window.show();
    return app.exec();
}

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C in a terminal)
// into an orderly quit of the event loop, so the application's quit path
// runs and pending edits are written, instead of the process dying at once.
// One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    static void handle(int signal);
    QSocketNotifier *m_notifier = nullptr;
};

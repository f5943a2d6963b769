#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running application per user. The first launch listens on a local
// socket in the session's runtime folder; a later launch finds it there,
// asks it to come to the front and ends, so two instances never write the
// same notes. A socket file left by an instance that was killed answers
// nobody: the launch that finds it removes it and becomes the first.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Looks for a running instance at `socketPath`; when there is none,
    // listens there. An empty path finds no one and listens nowhere.
    explicit SingleInstance(const QString &socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Whether this process runs the application: no other instance answered.
    bool isPrimary() const { return m_primary; }
    // Whether later launches can find this one (false when the socket could
    // not be made; the application then runs on its own, as before).
    bool isListening() const;
    // Asks the running instance to come to the front; true once it answered
    // that it will. Only when this one is not the primary.
    bool activatePrimary();

    // "vellomar.socket" in $XDG_RUNTIME_DIR when that is a folder of ours
    // that only we can use (0700). When it is unset or unusable, the socket
    // goes in "vellomar-<uid>" in the temporary folder ($TMPDIR, else /tmp),
    // made 0700; that folder is refused when it is a symbolic link, not ours
    // or open to others, so no other user can answer in our place. Empty
    // when no such folder can be had.
    static QString defaultSocketPath();
    // The longest wait for the running instance's answer.
    static constexpr int answerTimeoutMs = 5000;

signals:
    // A later launch asked this instance to come to the front.
    void activationRequested();

private:
    void answer();

    QString m_socketPath;
    bool m_primary = false;
    QLocalServer *m_server = nullptr;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

struct TrashResult {
    enum class Status { Trashed, NoTrash, Failed };
    Status status = Status::Trashed;
    QString error; // a user-readable description when not trashed
};

// What the application asks of the desktop session. This base class is the
// plain implementation (usable without widgets): it hands addresses and
// folders to the desktop's opener program. SystemDesktop adds the file
// manager's D-Bus interface, tests install one that records calls.
class Desktop
{
public:
    // Told, on the main thread, whether the desktop opened what it was
    // given. The answer comes once the opener has finished, which may be
    // much later (an opener may wait for the program it started).
    using Opened = std::function<void(bool opened)>;

    // `opener` is the program that opens an address given as its one
    // argument and exits 0 only when something took it: "xdg-open", which
    // exits 3 when no program on this desktop opens the address.
    explicit Desktop(QString opener = QStringLiteral("xdg-open"));
    virtual ~Desktop();

    // Neither waits for the opener: `opened` is told the outcome once it
    // has ended.
    virtual void openUrl(const QUrl &url, Opened opened);
    // Shows the files selected in the file manager; this base opens the
    // folder holding the first one.
    virtual void revealFiles(const QStringList &paths, Opened opened);
    virtual TrashResult moveToTrash(const QString &path);
    // Starts downloading a cloud placeholder. No such placeholders exist
    // here, so it does nothing.
    virtual void startDownloadingPlaceholder(const QString &path);

    // The installed implementation (not owned); a plain Desktop without one.
    static Desktop &current();
    static void setCurrent(Desktop *desktop);

    // The freedesktop Trash move shared by every implementation.
    static TrashResult moveFileToTrash(const QString &path);

protected:
    // Runs `opener` with `argument` and tells `opened` whether it exited 0.
    // Holds nothing of this object, so the answer may arrive after it is
    // gone.
    static void runOpener(const QString &opener, const QString &argument, Opened opened);
    // The folder that holds the first of `paths`, as the opener's argument.
    static QString containingFolder(const QStringList &paths);

    const QString &opener() const { return m_opener; }

private:
    QString m_opener;
};

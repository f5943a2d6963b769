#pragma once

#include <QObject>

class QAction;

// The menu commands that act on a main window's notes or editor, as the
// menus' actions. The application places them in its menus; each main
// window connects the ones it carries out to its own handlers, so a command
// reaches every open main window. "Suggest Continuation" reaches every
// editor, and only the one in the active window acts on it.
class WindowCommands : public QObject
{
    Q_OBJECT
public:
    explicit WindowCommands(QObject *parent = nullptr);

    QAction *toggleSidebar() const { return m_toggleSidebar; }
    QAction *newNote() const { return m_newNote; }
    QAction *exportNote() const { return m_exportNote; }
    QAction *exportAllNotes() const { return m_exportAllNotes; }
    QAction *revealNote() const { return m_revealNote; }
    QAction *trashNote() const { return m_trashNote; }
    QAction *showSidebarAndSearch() const { return m_showSidebarAndSearch; }
    QAction *suggestContinuation() const { return m_suggestContinuation; }

private:
    QAction *m_toggleSidebar = nullptr;
    QAction *m_newNote = nullptr;
    QAction *m_exportNote = nullptr;
    QAction *m_exportAllNotes = nullptr;
    QAction *m_revealNote = nullptr;
    QAction *m_trashNote = nullptr;
    QAction *m_showSidebarAndSearch = nullptr;
    QAction *m_suggestContinuation = nullptr;
};

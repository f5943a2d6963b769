/*
 * Creates the menu commands that act on main windows as actions owned by one WindowCommands
 * object, so their lifetime follows it and every menu bar can hold the same action objects.
 */
#include "app/shell/WindowCommands.h"

#include <QAction>
#include <QKeySequence>

namespace {
// Makes an action parented to the owner; the default empty key sequence leaves it with no
// shortcut, as for Export All, Open Containing Folder and Move to Trash.
QAction *command(QObject *owner, const QString &title, const QKeySequence &keys = {})
{
    auto *action = new QAction(title, owner);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    return action;
}
} // namespace

WindowCommands::WindowCommands(QObject *parent)
    : QObject(parent)
    , m_toggleSidebar(command(this, QStringLiteral("Toggle Sidebar"), QKeySequence(Qt::CTRL | Qt::Key_S)))
    , m_newNote(command(this, QStringLiteral("New Note"), QKeySequence(Qt::CTRL | Qt::Key_N)))
    , m_exportNote(command(this, QStringLiteral("Export…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)))
    , m_exportAllNotes(command(this, QStringLiteral("Export All…")))
    , m_revealNote(command(this, QStringLiteral("Open Containing Folder")))
    , m_trashNote(command(this, QStringLiteral("Move to Trash")))
    , m_showSidebarAndSearch(
          command(this, QStringLiteral("Search Notes"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)))
    , m_suggestContinuation(
          command(this, QStringLiteral("Suggest Continuation"), QKeySequence(Qt::CTRL | Qt::Key_Space)))
{
}

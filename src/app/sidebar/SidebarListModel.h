#pragma once

#include "notes/model/Note.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QVector>

#include <functional>
#include <vector>

class NotesManager;

// The rows: the visible notes, then the end zone while reordering is allowed.
//
// In manual order with an empty search the rows are the model's own list,
// read in place: holding a copy would share the list's buffer, and the
// model's next edit would then copy all of its notes (a keystroke in a
// window with 10,000 notes paid ~20 ms for that). Otherwise the rows are the
// filtered or sorted copy. Only rows whose note changed are repainted.
class SidebarListModel : public QAbstractListModel
{
public:
    enum Role { IsEndZoneRole = Qt::UserRole + 1 };

    // Rows whose note changed in place are repainted at most this often:
    // while the user types, the edited note's row (title, time) follows a
    // few times a second instead of costing a repaint per keystroke.
    static constexpr int repaintIntervalMs = 150;

    explicit SidebarListModel(QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const Note *noteAt(int row) const;
    bool endZone() const { return m_endZone; }

    // live: the rows are source's own list (positions is then ignored);
    // otherwise they are the notes at `positions` in source's list.
    void set(const NotesManager *source, bool live, std::vector<qsizetype> positions, bool endZone);

    // The note `id` of a list that is the model's own got new text at its
    // place: its row follows shortly, without comparing every row. False
    // when the rows are not the model's list as it is.
    bool noteEdited(const QUuid &id);

    // Repaints the rows that changed in place now (also run by the timer).
    void repaintPending();
    // What repaints a row whose note changed in place. A row keeps its size,
    // so the list is not told through dataChanged(): a list view lays out
    // every row again on any dataChanged(), whatever the roles named
    // (~18 ms for 10,000 rows, ~200 ms for 100,000).
    void setRowRepaint(std::function<void(const QModelIndex &)> repaint) { m_repaintRow = std::move(repaint); }

private:
    // What a row shows changes with its note's text, which every edit gives a
    // new buffer. (Modification times are not compared: converting 10,000
    // local times costs ~20 ms a keystroke; a changed time alone shows within
    // the second, when the relative times are drawn again.)
    static qint64 stampOf(const Note &note);

    QPointer<const NotesManager> m_source;
    bool m_live = false;
    // The rows of a filtered list: positions in the model's list, which the
    // rows share rather than copy (a list of 100,000 notes is ~9.6 MB).
    std::vector<qsizetype> m_positions;
    QVector<QUuid> m_ids;
    QVector<qint64> m_stamps;
    bool m_endZone = false;
    QSet<int> m_pending;
    QTimer m_repaint;
    std::function<void(const QModelIndex &)> m_repaintRow;
};

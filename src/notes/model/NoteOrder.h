#pragma once

#include "notes/storage/Note.h"

#include <QList>
#include <QUuid>

// The saved order of a notes list.
class NoteOrder
{
public:
    // Puts `notes` in the saved order: first the notes not in `order`, the
    // most recently edited first, then the notes in `order`, in its order.
    // Of notes that share an identifier only the first stays. Linear in the
    // number of notes.
    static void apply(QList<Note> &notes, const QList<QUuid> &order);
};

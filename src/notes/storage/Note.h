#pragma once

#include "notes/storage/NoteContent.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One note: one Markdown file directly inside the notes folder.
//
// A plain value built by giving the five fields (aggregate initialisation, in
// this order; the byte-order mark is off unless given). An empty `filename` means the note has no file yet: nothing is
// written, moved or deleted for it. Dates are never stored anywhere else than
// in the file's own attributes.
struct Note {
    QUuid id;
    NoteContent content;  // the whole text; stored as UTF-8 in its file
    QDateTime createdAt;  // the file's birth time when read from disk, else now
    QDateTime modifiedAt; // the file's modification time when read, else the last edit
    QString filename;     // name with extension ("Untitled.md"), or empty
    // Whether the file begins with a UTF-8 byte-order mark. The mark is not
    // part of `content` (the title, the counts and the editor never show it);
    // it is written back in front of the text, so a save keeps the file's bytes.
    bool byteOrderMark = false;

    // The bytes of the note's file: the mark, when there is one, and the text
    // as UTF-8.
    QByteArray fileBytes() const;

    // The display title: the first line without white space, "#" and spaces
    // at its ends, cut to 50 user-perceived characters; "Untitled" when
    // nothing is left.
    QString title() const;

    // Equal when identifiers, both dates, both texts and the marks are equal;
    // texts are compared as Unicode text, so canonically equivalent forms
    // (composed or decomposed accents) count as equal.
    friend bool operator==(const Note &a, const Note &b);
    friend bool operator!=(const Note &a, const Note &b) { return !(a == b); }
};

// Every field may be moved in memory as raw bytes: a large list of notes
// grows and shrinks in place.
Q_DECLARE_TYPEINFO(Note, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Note)

#pragma once

#include "notes/storage/FolderCase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// One element of the index file "index.json": which identifier belongs to
// which note file. The index keeps identifiers and list order outside the
// notes folder, so moving or syncing that folder never carries them.
struct NoteIndexEntry {
    QUuid id;     // JSON member "id": canonical upper-case UUID text
    QString file; // JSON member "file": the note's filename (may be empty)

    friend bool operator==(const NoteIndexEntry &a, const NoteIndexEntry &b)
    {
        return a.id == b.id && a.file == b.file;
    }
    friend bool operator!=(const NoteIndexEntry &a, const NoteIndexEntry &b) { return !(a == b); }

    // The whole index as written: a pretty-printed JSON array of objects with
    // sorted keys ("file" before "id") and upper-case identifiers.
    static QByteArray encode(const QList<NoteIndexEntry> &entries);
    // Appends one entry as encode() writes it inside the array, after the
    // separator from the entry before unless it is the first.
    static void appendEncoded(QByteArray &out, const NoteIndexEntry &entry, bool first);
    // The same through QJsonDocument, which encode() matches byte for byte.
    static QByteArray encodeWithJsonDocument(const QList<NoteIndexEntry> &entries);

    // Reads an index. All or nothing: data that is not a JSON array of
    // objects each holding a text "file" and a valid UUID text "id" (either
    // letter case; other members ignored) gives no entries at all.
    static QList<NoteIndexEntry> decode(const QByteArray &data);
    // The same through QJsonDocument alone, which decode() matches.
    static QList<NoteIndexEntry> decodeWithJsonDocument(const QByteArray &data);
    // Walks an index of the shape encode() writes, without building any
    // document: a JSON array of objects that each hold exactly the members
    // "file" and "id" (in either order, any JSON white space between the
    // parts), with texts that hold no escape sequence, and a valid UUID text
    // as "id". `each` gets the entries in array order: the identifier and the
    // file name's UTF-8 bytes. False, after any number of calls, when the
    // data is not of that shape, whether or not the JSON rules accept it;
    // decode() then asks QJsonDocument.
    static bool forEachPlainEntry(QByteArrayView data,
                                  const std::function<void(const QUuid &id, QByteArrayView file)> &each);

    // Reads the legacy "order.json": a JSON array of texts. The valid UUID
    // texts give the order, the other texts are skipped; anything that is not
    // an array of texts gives no order.
    static QList<QUuid> decodeLegacyOrder(const QByteArray &data);

    // A UUID written as exactly 36 characters (8-4-4-4-12 hexadecimal digits,
    // either letter case); anything else, braces included, is refused.
    static std::optional<QUuid> parseUuid(QStringView text);
    // The canonical text: no braces, upper case.
    static QString uuidText(const QUuid &id);
};

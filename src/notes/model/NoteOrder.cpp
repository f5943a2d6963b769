#include "notes/model/NoteOrder.h"

#include <QHash>

#include <algorithm>
#include <vector>

void NoteOrder::apply(QList<Note> &notes, const QList<QUuid> &order)
{
    const qsizetype count = notes.size();
    QHash<QUuid, qsizetype> firstIndex;
    firstIndex.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        if (!firstIndex.contains(notes.at(i).id))
            firstIndex.insert(notes.at(i).id, i);

    // The new order is worked out on positions first.
    std::vector<char> taken(size_t(count), 0); // by the position of the first note with an identifier
    std::vector<qsizetype> placed;
    for (const QUuid &id : order) {
        const auto it = firstIndex.constFind(id);
        if (it == firstIndex.cend() || taken[size_t(it.value())])
            continue;
        taken[size_t(it.value())] = 1;
        placed.push_back(it.value());
    }
    std::vector<qsizetype> remaining;
    remaining.reserve(size_t(count) - placed.size());
    for (qsizetype i = 0; i < count; ++i)
        if (!taken[size_t(firstIndex.value(notes.at(i).id))])
            remaining.push_back(i);
    std::stable_sort(remaining.begin(), remaining.end(), [&notes](qsizetype a, qsizetype b) {
        return notes.at(a).modifiedAt > notes.at(b).modifiedAt;
    });
    firstIndex = {};

    // The notes left out (a repeated identifier whose first note was
    // placed) are dropped.
    QList<Note> ordered;
    ordered.reserve(qsizetype(remaining.size() + placed.size()));
    for (const qsizetype i : remaining)
        ordered.append(std::move(notes[i]));
    for (const qsizetype i : placed)
        ordered.append(std::move(notes[i]));
    notes = std::move(ordered);
}

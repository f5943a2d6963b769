#include "notes/model/OwnFileChanges.h"

#include <QFile>

void OwnFileChanges::touched(const QString &filename)
{
    ++m_count;
    if (filename.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(filename);
    m_untrusted.insert(name);
    m_ownWrites.remove(name);
}

void OwnFileChanges::wrote(const Note &note, const NoteFileWriter::Identity &identity)
{
    // touched() of the same name came first and made any scan under way out
    // of date.
    const QByteArray name = QFile::encodeName(note.filename);
    m_untrusted.remove(name);
    m_ownWrites.insert(name, {identity.device, identity.stamp, note});
}

void OwnFileChanges::clear()
{
    m_untrusted.clear();
    m_ownWrites.clear();
}

void OwnFileChanges::folderChanged()
{
    ++m_count;
    clear();
}

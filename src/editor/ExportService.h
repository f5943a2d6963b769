#pragma once

#include "notes/model/Note.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

// Writes notes to places the user picks: one note as Markdown or PDF (the
// save panel's file-type switch picks the format), or every note as
// Markdown files into a folder, each under a name free in that folder.
// Works on snapshots of the notes; changes no note and no index entry.
// Panels and alerts go through Dialogs::current().
namespace ExportService {

// An export format, identified by its label ("Markdown", "PDF").
class Format
{
public:
    enum Value { Markdown, Pdf };

    constexpr Format(Value value = Markdown) : m_value(value) {} // NOLINT: implicit from the case

    constexpr Value value() const { return m_value; }
    // The label shown in the save panel's type switch, also the identity.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The MIME type of the written file: the type the MIME database gives
    // for the "md" extension (plain text when it knows none); PDF's type.
    QString contentType() const;
    // The file-name extension the save panel adds, without the dot.
    QString suffix() const;

    // Exact match of "Markdown" or "PDF"; any other text gives none.
    static std::optional<Format> fromRawValue(const QString &raw);
    static QList<Format> allCases();

    constexpr bool operator==(const Format &) const = default;

private:
    Value m_value;
};

inline size_t qHash(const Format &format, size_t seed = 0) noexcept
{
    return ::qHash(int(format.value()), seed);
}

// The save panel as the format model sees it: the content types it allows.
// Lives as long as the panel is shown.
class Panel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QStringList allowedContentTypes() const { return m_allowed; }
    void setAllowedContentTypes(const QStringList &types);

signals:
    void allowedContentTypesChanged();

private:
    QStringList m_allowed;
};

// The format picked while one note's save panel is open. Every assignment
// of `format` updates the panel's allowed types; the panel is held weakly,
// so a change that arrives after the panel is gone touches nothing.
class FormatModel : public QObject
{
    Q_OBJECT
public:
    explicit FormatModel(QObject *parent = nullptr);

    Format format() const { return m_format; }
    void setFormat(Format format);

    Panel *panel() const { return m_panel.data(); }
    void setPanel(Panel *panel) { m_panel = panel; }

    // Sets the panel's allowed types to the format's type alone, when the
    // panel still exists.
    void updatePanel();

signals:
    void formatChanged();

private:
    Format m_format = Format::Markdown;
    QPointer<Panel> m_panel;
};

// Save panel with the format switch, then writes the note; "Export Failed"
// when the write fails. A cancelled panel does nothing.
void exportNote(const Note &note);
// Folder panel, then every note as Markdown under a free name; one
// "Export Failed" alert with the count when any write failed.
void exportAllNotes(const QList<Note> &notes);
// Writes one note: Markdown atomically (the text exactly as held, as
// UTF-8), or the PDF in the editor's typeface settings with one plain
// write. True when the file was written.
bool write(const Note &note, const QString &path, Format format);

} // namespace ExportService

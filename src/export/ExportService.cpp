#include "export/ExportService.h"

#include "export/ExportFormatModel.h"
#include "export/PdfMaker.h"
#include "notes/storage/ReadableNames.h"
#include "notes/storage/FolderCase.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace ExportService {

namespace {

// The name without its last extension: "Plan.md" → "Plan",
// "a.b.md" → "a.b"; a leading dot alone is no extension (".md" stays).
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name;
    return name.left(dot);
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.flush())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

// Where the export panels start: the folder of the last export while it is
// still there, else the Documents folder (else home). Never the process's
// working folder, which is wherever the shell happened to be.
QString startFolder()
{
    const QString last = Settings::shared().string(SettingsKeys::exportFolder);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = Paths::documentsFolder();
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return Paths::homeFolder();
}

void rememberFolder(const QString &folder)
{
    Settings::shared().setString(SettingsKeys::exportFolder, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

void alertExportFailed(const QString &explanation)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.message = QStringLiteral("Export Failed");
    alert.informativeText = explanation;
    Dialogs::current().alert(alert);
}

} // namespace

bool write(const Note &note, const QString &path, Format format)
{
    if (format == Format::Markdown)
        return writeAtomically(path, note.content.toUtf8());

    Settings &settings = Settings::shared();
    const QString fontName = settings.string(SettingsKeys::fontName, SettingsDefaults::fontName);
    const double fontSize = settings.real(RealSettings::fontSize);
    const std::optional<QByteArray> pdf = PdfMaker::pdfData(note.content.toString(), fontName, fontSize);
    if (!pdf)
        return false;
    return writePlain(path, *pdf);
}

void exportNote(const Note &note)
{
    Panel panel;
    panel.setAllowedContentTypes({Format(Format::Markdown).contentType()});
    FormatModel model;
    model.setPanel(&panel);

    const QList<Format> formats = Format::allCases();
    SavePanelRequest request;
    request.nameFieldValue = note.filename.isEmpty() ? QString() : withoutExtension(note.filename);
    for (Format f : formats)
        request.types.append(SaveFileType{f.rawValue(), f.suffix()});
    request.selectedType = int(formats.indexOf(model.format()));
    request.canCreateDirectories = true;
    request.directory = startFolder();
    // The type switch is the format switch: each pick sets the model's
    // format, and through it the panel's allowed type, at once.
    request.onTypeChanged = [&](int index) {
        if (index >= 0 && index < formats.size())
            model.setFormat(formats.at(index));
    };

    const std::optional<SavePanelResult> result = Dialogs::current().savePanel(request);
    if (!result || result->path.isEmpty())
        return;
    rememberFolder(QFileInfo(result->path).absolutePath());

    if (write(note, result->path, model.format()))
        return;
    alertExportFailed(QStringLiteral("The note couldn't be exported to \u201C%1\u201D.")
                          .arg(QFileInfo(result->path).fileName()));
}

void exportAllNotes(const QList<Note> &notes)
{
    OpenPanelRequest request;
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    request.canCreateDirectories = true;
    request.prompt = QStringLiteral("Export");
    request.title = QStringLiteral("Export All Notes");
    request.message = QStringLiteral("Choose a folder for the exported notes");
    request.directory = startFolder();
    const std::optional<QString> chosen = Dialogs::current().openPanel(request);
    if (!chosen || chosen->isEmpty())
        return;
    rememberFolder(*chosen);
    const QDir folder(*chosen);

    // Names are compared the way the destination folder compares them:
    // exactly where it tells letter case apart ("Plan.md" beside "plan.md"
    // is a name of its own there), lower-cased where it ignores case.
    const FolderCase names = FolderCase::of(folder.absolutePath());
    QSet<QString> existing;
    for (const QString &entry :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        existing.insert(names.key(entry));
    auto isTakenOnDisk = [&](const QString &candidate) {
        return existing.contains(names.key(candidate)) || QFileInfo::exists(folder.filePath(candidate));
    };

    QSet<QString> taken; // keys of the names given out in this batch
    int failures = 0;
    for (const Note &note : notes) {
        const QString name = note.filename.isEmpty() ? QStringLiteral("Untitled.md") : note.filename;
        const QString base = withoutExtension(name);
        QString candidate = name;
        for (int counter = 2; taken.contains(names.key(candidate)) || isTakenOnDisk(candidate); ++counter)
            candidate = ReadableNames::fittedName(base, QStringLiteral(" %1.md").arg(counter));
        // Reserved before writing, so the name stays taken even when the
        // write fails.
        taken.insert(names.key(candidate));
        if (!writeAtomically(folder.filePath(candidate), note.content.toUtf8()))
            ++failures;
    }

    if (failures == 0)
        return;
    alertExportFailed(QStringLiteral("%1 of %2 notes couldn't be exported to \u201C%3\u201D.")
                          .arg(failures)
                          .arg(notes.size())
                          .arg(QFileInfo(QDir::cleanPath(folder.absolutePath())).fileName()));
}

} // namespace ExportService

#include "platform/widgets/DesktopDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

int DesktopDialogs::alert(const AlertRequest &request)
{
    QMessageBox box(QApplication::activeWindow());
    switch (request.style) {
    case AlertRequest::Style::Warning: box.setIcon(QMessageBox::Warning); break;
    case AlertRequest::Style::Informational: box.setIcon(QMessageBox::Information); break;
    case AlertRequest::Style::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    if (request.applicationIcon && !QApplication::windowIcon().isNull())
        box.setIconPixmap(QApplication::windowIcon().pixmap(QSize(64, 64), box.devicePixelRatioF()));
    // Alerts carry text from files, feeds and notes: it is shown as it
    // stands, never as markup, and nothing in it is a link that opens.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.message);
    box.setInformativeText(request.informativeText);
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->objectName() != QLatin1String("qt_msgbox_label")
            && label->objectName() != QLatin1String("qt_msgbox_informativelabel"))
            continue;
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(label->textInteractionFlags()
                                       & ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
        // Every alert has one style: the headline in bold above the plain
        // explanation, whether it warns, informs or is the About panel.
        if (label->objectName() == QLatin1String("qt_msgbox_label")) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
    }
    QList<QAbstractButton *> buttons;
    const QStringList titles = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    // One button only has the reject role, and Escape chooses it: with two
    // such buttons the box would find none and ignore Escape.
    const int escape = request.escapeButton();
    for (int i = 0; i < titles.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (i == request.destructiveButton)
            role = QMessageBox::DestructiveRole;
        else if (i == 0)
            role = QMessageBox::AcceptRole;
        else if (i == escape)
            role = QMessageBox::RejectRole;
        QPushButton *b = box.addButton(titles.at(i), role);
        buttons.append(b);
        if (i == 0)
            box.setDefaultButton(b);
    }
    if (escape >= 0)
        box.setEscapeButton(buttons.at(escape));
    // The box sizes itself to its headline, which left a one-sentence
    // explanation wrapped over four lines: give it a sensible width (about
    // 60 characters of its font, within the screen).
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        int width = 60 * box.fontMetrics().averageCharWidth();
        if (const QScreen *screen = box.screen())
            width = std::min(width, screen->availableGeometry().width() * 3 / 4);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

namespace {

// QFileDialog has no message line of its own: the panel's message goes in a
// label above everything else, as a new first row of the dialog's grid. A
// dialog that the desktop draws itself has no grid, and no place for it.
void showMessage(QFileDialog &dialog, const QString &message)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid || message.isEmpty())
        return;
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    const int columns = std::max(1, grid->columnCount());
    for (int i = grid->count() - 1; i >= 0; --i) {
        Placed p{nullptr, 0, 0, 1, 1};
        grid->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(i);
        placed.prepend(p);
    }
    auto *label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, columns);
    for (const Placed &p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

} // namespace

std::optional<QString> DesktopDialogs::openPanel(const OpenPanelRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow());
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    dialog.setFileMode(request.canChooseDirectories && !request.canChooseFiles ? QFileDialog::Directory
                                                                                : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, request.canChooseDirectories && !request.canChooseFiles);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    showMessage(dialog, request.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<SavePanelResult> DesktopDialogs::savePanel(const SavePanelRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    QStringList filters;
    for (const SaveFileType &t : request.types)
        filters << QStringLiteral("%1 (*.%2)").arg(t.label, t.suffix);
    dialog.setNameFilters(filters);
    int selected = request.selectedType;
    if (selected >= 0 && selected < filters.size()) {
        dialog.selectNameFilter(filters.at(selected));
        dialog.setDefaultSuffix(request.types.at(selected).suffix);
    }
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        const int index = int(filters.indexOf(filter));
        if (index < 0 || index == selected)
            return;
        selected = index;
        dialog.setDefaultSuffix(request.types.at(index).suffix);
        if (request.onTypeChanged)
            request.onTypeChanged(index);
    });
    dialog.selectFile(request.nameFieldValue);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().constFirst();
    // The chosen type decides the extension: "notes.md" saved as PDF becomes
    // "notes.md.pdf", never PDF bytes under a Markdown name.
    if (selected >= 0 && selected < request.types.size()) {
        const QString suffix = request.types.at(selected).suffix;
        if (!suffix.isEmpty() && !path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
            path += QLatin1Char('.') + suffix;
    }
    return SavePanelResult{path, selected};
}

#pragma once

#include "notes/storage/FileStorageService.h"

#include <QString>
#include <QWidget>

class FolderSymbol;
class QLabel;
class QPushButton;

// What a main window shows instead of the writing interface when its notes
// folder is missing: the problem, and three ways out. Each action works on the
// shared storage service; once the folder is resolved the view emits
// resolved() and the window switches to the writing interface.
class LocateFolderView : public QWidget
{
    Q_OBJECT
public:
    explicit LocateFolderView(const QString &missing, FileStorageService &storage = FileStorageService::shared(),
                              QWidget *parent = nullptr);

    QString missing() const { return m_missing; }

    // "Locate…": pick the folder in a panel; resolved when one was chosen.
    void locate();
    // "Use the Default Folder": Documents/Vellomar; always resolved.
    void useDefaultFolder();
    // "Try Again": the same folder once more; resolved only when it is there now.
    void tryAgain();

    QPushButton *locateButton() const { return m_locate; }
    QPushButton *defaultFolderButton() const { return m_useDefault; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }

signals:
    void resolved();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QString m_missing;
    FileStorageService &m_storage;
    FolderSymbol *m_symbol = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_explanation = nullptr;
    QPushButton *m_locate = nullptr;
    QPushButton *m_useDefault = nullptr;
    QPushButton *m_tryAgain = nullptr;
};

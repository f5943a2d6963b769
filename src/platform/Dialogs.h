#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Modal alerts and file panels. Code outside src/platform asks
// Dialogs::current(); the desktop build installs DesktopDialogs, tests
// install their own scripted implementation.

struct AlertRequest {
    enum class Style { Warning, Informational, Critical };
    Style style = Style::Warning;
    QString message;
    QString informativeText;
    QStringList buttons;        // in order; the first is the default button
    int destructiveButton = -1; // index into buttons, or -1
    // The button that Escape chooses, or -1 for the usual one (see below).
    int cancelButton = -1;
    bool applicationIcon = false; // the application's own icon in place of the style's

    // The button that Escape chooses: cancelButton when set; otherwise the
    // only button, or else the last button that is not the default one nor
    // destructive ("Cancel", "Not Now"); -1 when there is none.
    int escapeButton() const;
};

struct OpenPanelRequest {
    bool canChooseDirectories = true;
    bool canChooseFiles = false;
    bool canCreateDirectories = true;
    QString title;   // the window's title: a few words ("Choose Notes Folder")
    QString message; // the sentence that says what to choose, shown in the panel
    QString prompt;  // title of the confirming button
    QString directory; // start folder, empty for the default
};

struct SaveFileType {
    QString label;  // shown in the type switch ("Markdown")
    QString suffix; // without the dot ("md")
};

struct SavePanelRequest {
    QString nameFieldValue;
    QString directory;
    QList<SaveFileType> types;
    int selectedType = 0;
    bool canCreateDirectories = true;
    // Called while the panel is open, each time the user switches the type.
    std::function<void(int)> onTypeChanged;
};

struct SavePanelResult {
    QString path;
    int selectedType = 0;
};

class Dialogs
{
public:
    virtual ~Dialogs();

    // Returns the index of the pressed button, or -1 when none was pressed.
    virtual int alert(const AlertRequest &request) = 0;
    // Returns the chosen path, or none when cancelled.
    virtual std::optional<QString> openPanel(const OpenPanelRequest &request) = 0;
    virtual std::optional<SavePanelResult> savePanel(const SavePanelRequest &request) = 0;

    // The installed implementation (not owned). Without one, every alert
    // answers -1 and every panel is cancelled.
    static Dialogs &current();
    static void setCurrent(Dialogs *dialogs);
};

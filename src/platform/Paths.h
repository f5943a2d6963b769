#pragma once

#include <QString>

// Well-known folders of the user's session.
class Paths
{
public:
    // $XDG_DATA_HOME (normally ~/.local/share).
    static QString dataHome();
    // The application folder: dataHome() + "/Vellomar".
    static QString applicationFolder();
    // $XDG_STATE_HOME when it is set to an absolute path, else
    // ~/.local/state: data that should outlive a restart but is no document.
    static QString stateHome();
    // The XDG documents folder (normally ~/Documents).
    static QString documentsFolder();
    static QString homeFolder();
};

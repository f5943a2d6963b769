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
    // The XDG documents folder (normally ~/Documents).
    static QString documentsFolder();
    static QString homeFolder();
};

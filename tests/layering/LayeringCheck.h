#pragma once

#include "LayerOrder.h"

#include <QList>
#include <QString>

// Checks a source tree against the allowed order of its areas: every
// #include "..." in its C++ files and every link that its CMake files give
// an area (vellomar_add_area's LINKS, target_link_libraries) must reach the
// same area or one beneath it. A header-only piece is caught by its include,
// an upward link by its CMake line, whether or not any code calls across.
//
// Files that moc and uic write (moc_X.cpp, X.moc, ui_X.h) belong to no area
// and are passed over. What it does not see: includes switched off by #if,
// includes spelled through a macro, and links set through variables or
// properties rather than named in those two commands.
class LayeringCheck
{
public:
    // One step that breaks the order, or one line that cannot be judged.
    struct Finding
    {
        QString file; // as shown: relative to the tree's parent ("src/text/Words.cpp")
        int line = 0; // 0 when it concerns the whole file
        QString message;

        QString text() const;
    };

    struct Result
    {
        QList<Finding> findings;
        int files = 0;    // C++ files read
        int includes = 0; // includes that name a file in an area
        int links = 0;    // links that name an area's target
    };

    // `srcRoot`: the folder that holds the areas, the folder includes are
    // written from. `orderFile`: the allowed order (see LayerOrder).
    static Result run(const QString &srcRoot, const QString &orderFile);
};

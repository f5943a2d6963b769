#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The allowed order of the areas under src/, read from a file of lines
//     area: the areas directly beneath it
// An area may use the areas it names and, through them, every area they may
// use. Each area named beneath must have its own line further up, so the file
// reads bottom-up and can hold no cycle.
class LayerOrder
{
public:
    // A line of the order file that cannot be taken as it stands.
    struct Error
    {
        int line = 0;
        QString message;
    };

    // Reads the order from `path`; errors() tells what could not be read.
    static LayerOrder read(const QString &path);
    static LayerOrder parse(const QString &text);

    const QList<Error> &errors() const { return m_errors; }
    // The areas in the order they are declared, lowest first.
    const QStringList &areas() const { return m_areas; }
    // Whether code of `user` may include or link code of `used`: the same
    // area, or one beneath it.
    bool mayUse(const QString &user, const QString &used) const;
    // Every area `area` may use besides itself, lowest first.
    QStringList beneath(const QString &area) const;
    // The area that holds `relativePath` (a path under src/, "/" separated):
    // the longest declared area that is a folder prefix of it; empty when
    // none is.
    QString areaOf(const QString &relativePath) const;
    // The line of the order file that declares `area`.
    int lineOf(const QString &area) const { return m_lines.value(area); }

private:
    QStringList m_areas;
    QHash<QString, QSet<QString>> m_beneath; // transitive
    QHash<QString, int> m_lines;
    QList<Error> m_errors;
};

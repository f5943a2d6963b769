/*
 * Builds the face lists of the typeface picker from a fixed list of suggested faces and the
 * installed font families. The installed names lose any foundry suffix, are deduplicated and are
 * sorted case-insensitively. withCurrent puts a current face that is not suggested in front of the
 * suggestions, and filtered narrows a list by a search on display names. remainingFamilies gives
 * the installed families not already listed, so no name shows twice. displayName and font map a
 * stored font name to the label and the font the rows show.
 */
#include "app/picker/Typeface.h"

#include "export/FontResolver.h"
#include "text/LocalizedText.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>

#include <algorithm>

const QList<Typeface> &Typeface::suggested()
{
    static const QList<Typeface> faces = {
        {QStringLiteral("New York"), QStringLiteral("New York"), QStringLiteral("Serif")},
        {QStringLiteral("SF Pro"), QStringLiteral("SF Pro"), QStringLiteral("Sans")},
        {QStringLiteral("Georgia"), QStringLiteral("Georgia"), QStringLiteral("Serif")},
        {QStringLiteral("Helvetica Neue"), QStringLiteral("Helvetica Neue"), QStringLiteral("Sans")},
        {QStringLiteral("SF Mono"), QStringLiteral("SF Mono"), QStringLiteral("Mono")},
    };
    return faces;
}

QStringList Typeface::installedFamilies()
{
    QStringList families;
    const QStringList all = withoutFoundries(QFontDatabase::families());
    for (const QString &family : all) {
        // Family names beginning with a dot are left out of the list.
        if (!family.startsWith(QLatin1Char('.')))
            families.append(family);
    }
    // A stable sort keeps names that compare equal in the order the database gave them.
    std::stable_sort(families.begin(), families.end(), [](const QString &a, const QString &b) {
        return LocalizedText::caseInsensitiveCompare(a, b) < 0;
    });
    return families;
}

QStringList Typeface::withoutFoundries(const QStringList &families)
{
    QStringList names;
    names.reserve(families.size());
    QSet<QString> seen;
    for (const QString &family : families) {
        QString name = family;
        // "Courier [Adobe]" and "Courier [Bitstream]" both become "Courier" and are kept once,
        // where the first appeared. Requiring open > 0 keeps a name that starts with " [" whole.
        const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
        if (open > 0 && name.endsWith(QLatin1Char(']')))
            name.truncate(open);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

QString Typeface::displayName(const QString &fontName)
{
    for (const Typeface &face : suggested()) {
        if (face.fontName == fontName)
            return face.display;
    }
    // A name that is not among the suggestions is shown as it is stored.
    return fontName;
}

QFont Typeface::font(const QString &name, double pointSize)
{
    // The editor's own resolver, so that the preview and the rows show the
    // face the editor will use, also for a name no installed font has. Sizes
    // are logical pixels on screen, so text keeps its size at any DPI.
    return resolveFont(name, pointSize, false, FontUnit::LogicalPixels);
}

QList<Typeface> Typeface::withCurrent(const QString &currentFontName, const QString &insertedTag)
{
    const QList<Typeface> &five = suggested();
    // When the current face is already suggested, the suggestions are returned unchanged.
    for (const Typeface &face : five) {
        if (face.fontName == currentFontName)
            return five;
    }
    QList<Typeface> list;
    list.reserve(five.size() + 1);
    // An unsuggested current name, for example "Menlo", becomes the first of six rows, with the
    // name as its label and insertedTag as its tag.
    list.append({currentFontName, currentFontName, insertedTag});
    list.append(five);
    return list;
}

QList<Typeface> Typeface::filtered(const QList<Typeface> &typefaces, const QString &search)
{
    if (search.isEmpty())
        return typefaces;
    QList<Typeface> matching;
    for (const Typeface &face : typefaces) {
        if (LocalizedText::caseInsensitiveContains(face.display, search))
            matching.append(face);
    }
    return matching;
}

QList<Typeface> Typeface::remainingFamilies(const QStringList &families, const QList<Typeface> &listed)
{
    QSet<QString> taken;
    for (const Typeface &face : listed)
        taken.insert(face.fontName);
    QList<Typeface> remaining;
    remaining.reserve(families.size());
    for (const QString &family : families) {
        // Families are compared with the listed rows' font names exactly, and each remaining row
        // has an empty tag.
        if (!taken.contains(family))
            remaining.append({family, family, QString()});
    }
    return remaining;
}

size_t qHash(const Typeface &typeface, size_t seed)
{
    // The hash mixes all three fields of a face.
    return qHashMulti(seed, typeface.display, typeface.fontName, typeface.tag);
}

#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// One choosable body typeface: the name shown, the name stored under
// "fontName", and a category word ("Serif", "Sans", "Mono", "Custom", or
// empty for installed families).
struct Typeface {
    QString display;
    QString fontName;
    QString tag;

    friend bool operator==(const Typeface &, const Typeface &) = default;

    // The five suggested faces, in the order they are offered.
    static const QList<Typeface> &suggested();
    // Installed font families, without names beginning with ".", ordered by
    // the locale's case-insensitive comparison. Asks the font database on
    // every call.
    static QStringList installedFamilies();
    // One name per family, as the font database lists them: a family that
    // several foundries provide comes as "Family [Foundry]" once per foundry
    // ("C059 [urw]", "C059 [UKWN]"); each becomes "Family", once, where it
    // first appears. The plain name selects the family (fontconfig picks the
    // foundry).
    static QStringList withoutFoundries(const QStringList &families);
    // The suggested entry's display for a font name (exact match), else the
    // name itself.
    static QString displayName(const QString &fontName);
    // The font the picker previews a name with: the same face the editor
    // resolves the name to ("New York", "SF Pro" and "SF Mono" the desktop's
    // serif, general and fixed fonts; another name that family when it is
    // installed, else the general font), regular weight, its size in
    // logical pixels.
    static QFont font(const QString &name, double pointSize);

    // suggested() when currentFontName is one of the five; otherwise the
    // current font first (display and name the current name, tag
    // insertedTag), then the five.
    static QList<Typeface> withCurrent(const QString &currentFontName, const QString &insertedTag);
    // The entries whose display contains search, ignoring case (locale-aware);
    // all of them, in order, when search is empty. search is used as typed.
    static QList<Typeface> filtered(const QList<Typeface> &typefaces, const QString &search);
    // families, in order, without every name that is the fontName of an entry
    // of `listed`, each as a typeface with an empty tag.
    static QList<Typeface> remainingFamilies(const QStringList &families, const QList<Typeface> &listed);
};

size_t qHash(const Typeface &typeface, size_t seed = 0);

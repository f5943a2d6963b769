#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// An appcast: an RSS 2.0 feed whose items each describe one release. The
// version of an item is its "sparkle:shortVersionString" (element or
// enclosure attribute), else its "sparkle:version", else the enclosure's
// plain "version" attribute. The page offered to the user is the item's
// <link>, else the channel's <link>; the enclosure itself is never fetched.
class UpdateFeed
{
public:
    struct Release {
        QString version;
        QString title;
        QUrl downloadPage; // https only; empty when the feed gives none
    };

    // What is taken from a feed. An item whose version is longer is no
    // release; a longer title is cut; a longer link is no page.
    static constexpr qsizetype maximumVersionLength = 64;
    static constexpr qsizetype maximumTitleLength = 256;
    static constexpr qsizetype maximumLinkLength = 2048;

    // The releases of the feed, in feed order, skipping items without a
    // version. Sets error (when given) and returns none on malformed XML or
    // a document that is not an RSS feed.
    static std::optional<QList<Release>> parse(const QByteArray &xml, QString *error = nullptr);

    // Compares two version texts part by part: runs of digits by value, runs
    // of other characters as text; separators (".", "-", "_", "+", spaces)
    // only split. When one text runs out first, the other is newer if its
    // next part is a number ("1.0" < "1.0.1") and older if it is text
    // ("1.0b2" < "1.0"). Returns <0, 0 or >0.
    static int compareVersions(const QString &a, const QString &b);

    // The newest release of the list, if any.
    static std::optional<Release> newest(const QList<Release> &releases);
};

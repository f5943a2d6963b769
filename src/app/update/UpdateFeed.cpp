/*
 * Reads an RSS update feed into a list of releases and orders version strings so the newest can be
 * picked. parse walks the document once with a streaming reader. While it reads, it tracks whether
 * it is inside an item and how deeply nested it is there, and gathers each item's title, page link
 * and version candidates. When the document ends, it keeps the items that have a usable version
 * and fills any missing page from the channel's link. compareVersions splits both strings into
 * runs of digits and of text and compares them run by run; newest uses it to pick the largest
 * version in a list.
 */
#include "app/update/UpdateFeed.h"

#include <QXmlStreamReader>

namespace {

// Version strings are read only from elements and attributes in this namespace; title and link are
// read from elements outside it.
const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// The page the browser may be asked to open: an https address with a host,
// nothing else.
QUrl pageUrl(const QString &text)
{
    // The text is trimmed before the length check, so surrounding whitespace does not count toward
    // maximumLinkLength; StrictMode refuses text that the tolerant mode would repair.
    const QString trimmed = text.trimmed();
    if (trimmed.size() > UpdateFeed::maximumLinkLength)
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}

// At most `length` UTF-16 units, never ending inside a surrogate pair.
QString cut(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // For example, "ab" followed by an emoji (a surrogate pair) and "c", cut to 3, would end on
    // the high surrogate, so length drops to 2 and the result is "ab".
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

struct Part {
    bool numeric = false;
    QString text;
};

QList<Part> splitVersion(const QString &version)
{
    QList<Part> parts;
    auto isSeparator = [](QChar c) {
        return c == u'.' || c == u'-' || c == u'_' || c == u'+' || c.isSpace();
    };
    int i = 0;
    while (i < version.size()) {
        const QChar c = version.at(i);
        if (isSeparator(c)) {
            ++i;
            continue;
        }
        // Only ASCII digits count as numeric; other digits form text runs. For example, "1.0b2-rc"
        // splits into 1, 0, b, 2 and rc, where b and rc are text.
        const bool digit = c.isDigit() && c.unicode() < 128;
        int j = i;
        while (j < version.size() && !isSeparator(version.at(j))
               && ((version.at(j).isDigit() && version.at(j).unicode() < 128) == digit))
            ++j;
        parts.append({digit, version.mid(i, j - i)});
        i = j;
    }
    return parts;
}

int compareNumbers(QString a, QString b)
{
    // Compare digit runs by value without overflow: strip leading zeros,
    // then the longer run is larger, else compare as text.
    auto strip = [](QString &s) {
        int k = 0;
        // At least one character is always kept, so "000" becomes "0" rather than empty. For
        // example, "007" against "10" compares "7" with "10", and the shorter run is the smaller.
        while (k < s.size() - 1 && s.at(k) == u'0')
            ++k;
        s.remove(0, k);
    };
    strip(a);
    strip(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Both runs are all digits and of equal length, so text order equals numeric order; the caller
    // reduces the sign to -1 or 1.
    return a.compare(b);
}

} // namespace

std::optional<QList<UpdateFeed::Release>> UpdateFeed::parse(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    QList<Release> releases;
    bool sawRss = false;
    bool inItem = false;
    // Counts open elements below the current item; 1 means a direct child, and only direct
    // children are read as title, link or version.
    int depthInItem = 0;
    Release current;
    QString shortVersion, bundleVersion, enclosureVersion;
    QUrl channelLink;

    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool sparkle = reader.namespaceUri() == sparkleNamespace;
            // The first start element must be rss; anything else fails at once.
            if (!sawRss) {
                if (name != QLatin1String("rss")) {
                    if (error)
                        *error = QStringLiteral("The update feed is not an RSS document.");
                    return std::nullopt;
                }
                sawRss = true;
                continue;
            }
            if (!inItem && name == QLatin1String("item")) {
                inItem = true;
                depthInItem = 0;
                // Each item starts from a blank release and blank candidates, so no value carries
                // over from the previous item.
                current = Release();
                shortVersion.clear();
                bundleVersion.clear();
                enclosureVersion.clear();
                continue;
            }
            if (!inItem) {
                // A link outside any item and without a namespace; the first one that passes
                // pageUrl becomes the fallback download page.
                if (name == QLatin1String("link") && reader.namespaceUri().isEmpty() && channelLink.isEmpty())
                    channelLink = pageUrl(reader.readElementText(QXmlStreamReader::SkipChildElements));
                continue;
            }
            ++depthInItem;
            // An enclosure counts at any depth in the item. Any attribute it has overwrites the
            // earlier candidate, so the last enclosure wins.
            if (name == QLatin1String("enclosure")) {
                const auto attributes = reader.attributes();
                if (attributes.hasAttribute(sparkleNamespace, QStringLiteral("shortVersionString")))
                    shortVersion = attributes.value(sparkleNamespace, QStringLiteral("shortVersionString")).toString();
                if (attributes.hasAttribute(sparkleNamespace, QStringLiteral("version")))
                    bundleVersion = attributes.value(sparkleNamespace, QStringLiteral("version")).toString();
                if (attributes.hasAttribute(QStringLiteral("version")))
                    enclosureVersion = attributes.value(QStringLiteral("version")).toString();
            } else if (depthInItem == 1 && (name == QLatin1String("title") || name == QLatin1String("link")
                                            || (sparkle && (name == QLatin1String("shortVersionString")
                                                            || name == QLatin1String("version"))))) {
                const bool isSparkle = sparkle;
                const QString elementName = name.toString();
                const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depthInItem; // readElementText consumed the end element
                if (isSparkle && elementName == QLatin1String("shortVersionString"))
                    shortVersion = text;
                else if (isSparkle && elementName == QLatin1String("version"))
                    bundleVersion = text;
                else if (!isSparkle && elementName == QLatin1String("title"))
                    current.title = cut(text, maximumTitleLength);
                else if (!isSparkle && elementName == QLatin1String("link"))
                    current.downloadPage = pageUrl(text);
            }
        } else if (reader.isEndElement() && inItem) {
            // Depth 0 means this end element closes the item itself.
            if (depthInItem == 0 && reader.name() == QLatin1String("item")) {
                inItem = false;
                // The short version string is preferred, from either an element or an enclosure
                // attribute; then the namespaced version; then the enclosure's plain version
                // attribute. An item that has none of these, or whose version is longer than
                // maximumVersionLength, is dropped.
                current.version = !shortVersion.trimmed().isEmpty() ? shortVersion.trimmed()
                                  : !bundleVersion.trimmed().isEmpty() ? bundleVersion.trimmed()
                                                                       : enclosureVersion.trimmed();
                if (!current.version.isEmpty() && current.version.size() <= maximumVersionLength)
                    releases.append(current);
            } else {
                // This balances the increment made when the nested element started.
                --depthInItem;
            }
        }
    }
    // Any reader error is reported ahead of the empty-feed message. A valid rss document with no
    // items gives an empty list, not an error.
    if (reader.hasError() || !sawRss) {
        if (error)
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("The update feed is empty.");
        return std::nullopt;
    }
    // Releases without a valid page of their own take the channel link, which may itself be empty.
    for (Release &release : releases) {
        if (release.downloadPage.isEmpty())
            release.downloadPage = channelLink;
    }
    return releases;
}

int UpdateFeed::compareVersions(const QString &a, const QString &b)
{
    const QList<Part> left = splitVersion(a);
    const QList<Part> right = splitVersion(b);
    const qsizetype common = std::min(left.size(), right.size());
    // Runs are compared in order, and the first run that differs decides the result.
    for (qsizetype i = 0; i < common; ++i) {
        const Part &l = left.at(i);
        const Part &r = right.at(i);
        int result = 0;
        if (l.numeric && r.numeric)
            result = compareNumbers(l.text, r.text);
        else if (l.numeric != r.numeric)
            result = l.numeric ? 1 : -1; // "1.0.1" is newer than "1.0.b1"
        else
            result = l.text.compare(r.text, Qt::CaseInsensitive);
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
    // Every common run is equal, and neither string has any runs left over.
    if (left.size() == right.size())
        return 0;
    const bool leftLonger = left.size() > right.size();
    const Part &next = leftLonger ? left.at(common) : right.at(common);
    // A further number makes the longer one newer; a further text (a
    // pre-release tag such as "b2" or "rc1") makes it older.
    const int longerIsNewer = next.numeric ? 1 : -1;
    // For example, "1.0" against "1.0.1": the right side is longer and its next run is numeric, so
    // the result is -1. Likewise, "1.0b2" against "1.0" gives -1, because the extra run "b" is
    // text.
    return leftLonger ? longerIsNewer : -longerIsNewer;
}

std::optional<UpdateFeed::Release> UpdateFeed::newest(const QList<Release> &releases)
{
    std::optional<Release> best;
    for (const Release &release : releases) {
        // The comparison is strictly greater, so among equal versions the earliest in the list is
        // kept; an empty list gives none.
        if (!best || compareVersions(release.version, best->version) > 0)
            best = release;
    }
    return best;
}

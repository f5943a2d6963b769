#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVector>

#include <memory>

class PrimaryWeightTable;
struct UCollator;
struct UCollationElements;
struct UStringSearch;

// Locale-aware comparison and containment of user-visible text, in the
// user's current locale (QLocale()).
//
// standardCompare: natural order ignoring case, numbers by value
// ("Note 2" < "Note 10"). standardContains: containment ignoring case and
// diacritics (ICU string search with a primary-strength collator).
// caseInsensitiveCompare / caseInsensitiveContains: ignore case only.
class LocalizedText
{
public:
    static int standardCompare(const QString &a, const QString &b);
    static int caseInsensitiveCompare(const QString &a, const QString &b);
    // A byte string whose plain comparison orders like standardCompare.
    static QByteArray standardSortKey(const QString &text);
    static bool standardContains(QStringView text, QStringView query);
    // UTF-8 decoded as note texts are: invalid bytes replaced, and a U+FEFF
    // at the start kept as a character.
    static QString decodeUtf8(QByteArrayView utf8);
    static bool caseInsensitiveContains(QStringView text, QStringView query);

    // Containment of one query in many texts, ignoring case and diacritics,
    // with exactly the results of standardContains.
    //
    // ICU's string search walks the collation elements of the text, which
    // costs ~35 ns per character. A match of the string search implies that
    // the query's primary weights occur contiguously in the text's (the
    // search compares exactly these weights), so a text without them cannot
    // match and needs no string search; for a text with them, the string
    // search starts a few weights before the first place they occur, with
    // the whole text as context, and still decides. The text's weights are
    // made on the fly (PrimaryWeightTable).
    class Matcher
    {
    public:
        explicit Matcher(QStringView query);
        ~Matcher();
        Matcher(const Matcher &) = delete;
        Matcher &operator=(const Matcher &) = delete;

        bool contains(QStringView text);
        // The same for text held as UTF-8, as decodeUtf8() gives it (decoded
        // only when its weights hold the query's).
        bool contains(QByteArrayView utf8);
        // The text's weights as this matcher makes them while searching.
        QVector<quint16> weights(QStringView text) const;
        QVector<quint16> weights(QByteArrayView utf8) const;
        // The weights that the string search compares, by ICU's element
        // iteration of the whole text (how the query's own are made): the
        // primary halves of the elements that are neither ignorable nor,
        // when the locale shifts variable characters, variable.
        QVector<quint16> elementWeights(QStringView text) const;

    private:
        bool searchFrom(QStringView text, qint32 offset);

        QString m_query;
        QVector<quint16> m_queryWeights;
        UCollator *m_collator = nullptr;
        UStringSearch *m_search = nullptr;
        UCollationElements *m_elements = nullptr; // for the table's segments
        std::shared_ptr<const PrimaryWeightTable> m_table;
    };
};

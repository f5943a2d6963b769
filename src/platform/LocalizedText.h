#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

#include <memory>

struct UCollator;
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
    static bool standardContains(QStringView text, QStringView query);
    static bool caseInsensitiveContains(QStringView text, QStringView query);

    // Containment of one query in many texts, ignoring case and diacritics.
    //
    // ICU's string search walks the collation elements of the whole text,
    // which costs ~35 ns per character. For repeated searches over texts that
    // rarely change, the caller can keep each text's primaryKeys() and ask
    // mayContain() first: a match of the search implies that the query's
    // primary collation weights occur contiguously in the text's (both come
    // from the same collation element iteration), so a text that fails this
    // test cannot match and needs no string search. contains() is the exact
    // answer; mayContain() only rules texts out.
    class Matcher
    {
    public:
        explicit Matcher(QStringView query);
        ~Matcher();
        Matcher(const Matcher &) = delete;
        Matcher &operator=(const Matcher &) = delete;

        bool isEmpty() const { return m_query.isEmpty(); }
        bool contains(QStringView text);
        bool mayContain(const QVector<quint16> &textKeys) const;

    private:
        QString m_query;
        QVector<quint16> m_queryKeys;
        UCollator *m_collator = nullptr;
        UStringSearch *m_search = nullptr;
    };

    // The non-zero primary weights of text's collation elements at primary
    // strength (16-bit halves, as ICU's element iterator reports them).
    // Thread-safe: each thread uses its own collator.
    static QVector<quint16> primaryKeys(QStringView text);
};

#pragma once

#include <QByteArray>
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
    // A byte string whose plain comparison orders like standardCompare.
    static QByteArray standardSortKey(const QString &text);
    static bool standardContains(QStringView text, QStringView query);
    static bool caseInsensitiveContains(QStringView text, QStringView query);

    // The non-zero primary weights of a text's collation elements at primary
    // strength (16-bit halves, as ICU's element iterator reports them), with
    // the text offset at which every 8th weight's element began.
    struct PrimaryKeys {
        static constexpr int checkpointStride = 8;
        QVector<quint16> weights;
        QVector<qint32> checkpoints; // checkpoints[i]: offset of weights[i * stride]
    };
    // Thread-safe: each thread uses its own collator.
    static PrimaryKeys primaryKeys(QStringView text);

    // Containment of one query in many texts, ignoring case and diacritics.
    //
    // ICU's string search walks the collation elements of the text, which
    // costs ~35 ns per character. For repeated searches over texts that
    // rarely change, the caller keeps each text's primaryKeys(). A match of
    // the string search implies that the query's primary weights occur
    // contiguously in the text's (both come from the same collation element
    // iteration), so a text without them cannot match and needs no string
    // search; for a text with them, the string search starts a checkpoint
    // before the first place they occur, with the whole text as context, and
    // still decides. Results are exactly those of contains(text).
    class Matcher
    {
    public:
        explicit Matcher(QStringView query);
        ~Matcher();
        Matcher(const Matcher &) = delete;
        Matcher &operator=(const Matcher &) = delete;

        bool contains(QStringView text);
        bool contains(QStringView text, const PrimaryKeys &keys);
        // The first place the query's weights occur in keys, or -1.
        qsizetype firstCandidate(const PrimaryKeys &keys) const;

    private:
        bool searchFrom(QStringView text, qint32 offset);

        QString m_query;
        QVector<quint16> m_queryWeights;
        UCollator *m_collator = nullptr;
        UStringSearch *m_search = nullptr;
    };
};

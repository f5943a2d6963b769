/*
 * Tests NoteIndexEntry's handling of the index JSON. encode must give the same bytes as
 * encodeWithJsonDocument and round-trip through decode. decode accepts lower-case identifiers and
 * ignores extra members, but returns an empty list when any element is invalid. The file also
 * tests fileNameMap on duplicate files, decodeLegacyOrder on the older array of identifiers, and
 * parseUuid on the nil identifier.
 */
#include "notes/NoteIndexEntry.h"

#include <QTest>

namespace {
// Fixed identifiers, so the expected encoded bytes can be written out exactly.
const QUuid a = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid b = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
} // namespace

class TestNoteIndex : public QObject
{
    Q_OBJECT
private slots:
    void encodesAsTheJsonWriterDoes_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << QStringList{};
        // An empty file name is encoded as a normal entry.
        QTest::newRow("plain") << QStringList{"Plans.md", "", "Untitled 2.md"};
        QTest::newRow("quotes and slashes") << QStringList{"say \"hi\".md", "back\\slash.md", "a/b.md"};
        // Control characters must be escaped exactly as the JSON writer escapes them.
        QTest::newRow("control characters")
            << QStringList{QString("tab\there.md"), QString("line\nbreak.md"), QString("\x01\x1f\x7f.md"),
                           QString("bell\b\f\r.md")};
        QTest::newRow("beyond ASCII") << QStringList{"naïve café.md", "東京.md", "😀 smile.md",
                                                     QString::fromUtf8("\u2028sep\u00a0.md")};
    }
    void encodesAsTheJsonWriterDoes()
    {
        QFETCH(QStringList, files);
        QList<NoteIndexEntry> entries;
        for (const QString &file : files)
            entries.append({QUuid::createUuid(), file});
        // Byte-for-byte equal to the JSON writer's output, and decode gives back the same entries.
        QCOMPARE(NoteIndexEntry::encode(entries), NoteIndexEntry::encodeWithJsonDocument(entries));
        QCOMPARE(NoteIndexEntry::decode(NoteIndexEntry::encode(entries)), entries);
    }
    void encodesPrettySortedUpperCase()
    {
        // Keys are sorted, so "file" comes before "id". Output uses four-space indent, upper-case
        // identifiers and a final newline.
        const QByteArray data = NoteIndexEntry::encode({{a, "Plans.md"}, {b, ""}});
        QCOMPARE(data,
                 QByteArray("[\n"
                            "    {\n"
                            "        \"file\": \"Plans.md\",\n"
                            "        \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\"\n"
                            "    },\n"
                            "    {\n"
                            "        \"file\": \"\",\n"
                            "        \"id\": \"7C9E6679-7425-40DE-944B-E07FC1F90AE7\"\n"
                            "    }\n"
                            "]\n"));
        QCOMPARE(NoteIndexEntry::decode(data), QList<NoteIndexEntry>({{a, "Plans.md"}, {b, ""}}));
        // An empty list encodes to something that decodes back to empty.
        QCOMPARE(NoteIndexEntry::decode(NoteIndexEntry::encode({})), QList<NoteIndexEntry>());
    }

    void decodesLowerCaseAndIgnoresOtherMembers()
    {
        const QByteArray data = R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","file":"a.md","extra":1}])";
        QCOMPARE(NoteIndexEntry::decode(data), QList<NoteIndexEntry>({{a, "a.md"}}));
        // Written back, the identifier is upper case.
        QVERIFY(NoteIndexEntry::encode(NoteIndexEntry::decode(data)).contains("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    }

    void invalidIndexCountsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A valid element on its own; the "object" row shows that a bare object is not accepted in
        // place of the array.
        const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","file":"a.md"})";
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage", 10);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("object") << good;
        QTest::newRow("array of texts") << QByteArray(R"(["0F8FAD5B-D9CB-469F-A165-70867728950E"])");
        // A single bad element empties the whole result, not just that entry.
        QTest::newRow("one invalid id") << "[" + good + R"(,{"id":"not-a-uuid","file":"b.md"}])";
        // Only the dashed form without braces is accepted, in either case.
        QTest::newRow("braced id") << QByteArray(R"([{"id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","file":"a.md"}])");
        QTest::newRow("id without dashes") << QByteArray(R"([{"id":"0F8FAD5BD9CB469FA16570867728950E","file":"a.md"}])");
        QTest::newRow("missing file") << "[" + good + R"(,{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"}])";
        QTest::newRow("file not text") << QByteArray(R"([{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","file":3}])");
        QTest::newRow("null element") << "[" + good + ",null]";
    }
    void invalidIndexCountsAsEmpty()
    {
        QFETCH(QByteArray, data);
        QVERIFY(NoteIndexEntry::decode(data).isEmpty());
    }

    void duplicateFileFirstEntryWins()
    {
        // The first entry for a file wins, so Same.md maps to a. b still maps Other.md, and
        // lookups are case-sensitive.
        const QList<NoteIndexEntry> entries {{a, "Same.md"}, {b, "Same.md"}, {b, "Other.md"}};
        const QHash<QString, QUuid> map = NoteIndexEntry::fileNameMap(entries);
        QCOMPARE(map.value("Same.md"), a);
        QCOMPARE(map.value("Other.md"), b);
        QVERIFY(!map.contains("same.md"));
    }

    void legacyOrder_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QUuid>>("order");
        // Texts that are not identifiers are skipped, while any non-text element, such as a
        // number, rejects the whole array.
        QTest::newRow("junk text between")
            << QByteArray(R"(["0f8fad5b-d9cb-469f-a165-70867728950e","junk","","7C9E6679-7425-40DE-944B-E07FC1F90AE7"])")
            << QList<QUuid> {a, b};
        QTest::newRow("a number among texts")
            << QByteArray(R"(["0F8FAD5B-D9CB-469F-A165-70867728950E",5])") << QList<QUuid> {};
        QTest::newRow("object") << QByteArray(R"({"order":[]})") << QList<QUuid> {};
        QTest::newRow("not JSON") << QByteArray("0F8FAD5B-D9CB-469F-A165-70867728950E") << QList<QUuid> {};
        QTest::newRow("empty array") << QByteArray("[]") << QList<QUuid> {};
    }
    void legacyOrder()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<QUuid>, order);
        QCOMPARE(NoteIndexEntry::decodeLegacyOrder(data), order);
    }

    void nilUuidIsValid()
    {
        // The all-zero identifier parses as a value, not nullopt.
        QCOMPARE(NoteIndexEntry::parseUuid(u"00000000-0000-0000-0000-000000000000"), std::optional<QUuid>(QUuid()));
    }
};

QTEST_GUILESS_MAIN(TestNoteIndex)
#include "tst_noteindex.moc"

/*
 * Tests NoteIndexEntry's JSON form of the note index, a list of identifier and file name pairs,
 * and NoteIndex, the lookup built from it. The encoder must give the same bytes as the
 * QJsonDocument writer. The decoder has a plain path, forEachPlainEntry, for the shape the program
 * writes. Each case says whether that path takes the data or leaves it to the document reader, and
 * both must give the same entries. Malformed input of any kind decodes to an empty list, and
 * lookups go by FolderCase keys, the first entry winning where names repeat.
 */
#include "notes/storage/NoteIndex.h"
#include "notes/storage/NoteIndexEntry.h"

#include <QTest>

namespace {
// Fixed identifiers let expected output be written out literally; idA is the JSON member holding
// a.
const QUuid a = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid b = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));

// One entry of an index as JSON: `members` between the braces.
QByteArray indexOf(const QByteArray &members)
{
    // Wraps members in one object inside an array, e.g. indexOf("\"x\":1") gives [{"x":1}].
    return "[{" + members + "}]";
}
const QByteArray idA = R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E")";
} // namespace

class TestNoteIndex : public QObject
{
    Q_OBJECT
private slots:
    void encodesAsTheJsonWriterDoes_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << QStringList{};
        // An empty file name is kept as an entry, not dropped.
        QTest::newRow("plain") << QStringList{"Plans.md", "", "Untitled 2.md"};
        QTest::newRow("quotes and slashes") << QStringList{"say \"hi\".md", "back\\slash.md", "a/b.md"};
        // Control characters must come out as the same escapes the JSON writer makes.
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
        // Identifiers are random because only the file names are being tested; the second check is
        // a round trip back to the same entries.
        QCOMPARE(NoteIndexEntry::encode(entries), NoteIndexEntry::encodeWithJsonDocument(entries));
        QCOMPARE(NoteIndexEntry::decode(NoteIndexEntry::encode(entries)), entries);
    }
    void encodesPrettySortedUpperCase()
    {
        // The expected bytes show the written form: members sorted ("file" before "id"),
        // four-space indent, upper-case identifier without braces, and a final line break.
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
        // An empty list also round-trips, to an empty array.
        QCOMPARE(NoteIndexEntry::decode(NoteIndexEntry::encode({})), QList<NoteIndexEntry>());
    }

    void decodesLowerCaseAndIgnoresOtherMembers()
    {
        // A lower-case identifier is accepted and the unknown member "extra" is skipped.
        const QByteArray data = R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","file":"a.md","extra":1}])";
        QCOMPARE(NoteIndexEntry::decode(data), QList<NoteIndexEntry>({{a, "a.md"}}));
        // Written back, the identifier is upper case.
        QVERIFY(NoteIndexEntry::encode(NoteIndexEntry::decode(data)).contains("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    }

    void invalidIndexCountsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","file":"a.md"})";
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        // The length 10 is given so that the zero byte and the text after it are kept in the data.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage", 10);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("object") << good;
        QTest::newRow("array of texts") << QByteArray(R"(["0F8FAD5B-D9CB-469F-A165-70867728950E"])");
        // One bad element empties the whole result; the valid first entry is lost with it.
        QTest::newRow("one invalid id") << "[" + good + R"(,{"id":"not-a-uuid","file":"b.md"}])";
        // Only the dashed form without braces is accepted as an identifier.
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

    // The index is read without a JSON document when it has the shape the
    // program writes; whatever it reads must be what the document reader
    // reads, and anything else must be left to that reader.
    void decodesAsTheJsonReaderDoes_data()
    {
        QTest::addColumn<QByteArray>("data");
        // True when forEachPlainEntry walks all of the data itself; false when it leaves the data
        // to the document reader.
        QTest::addColumn<bool>("plain"); // read without the document reader
        QTest::addColumn<int>("entries");
        QTest::newRow("as written") << NoteIndexEntry::encode({{a, "Plans.md"}, {b, ""}}) << true << 2;
        QTest::newRow("written empty") << NoteIndexEntry::encode({}) << true << 0;
        QTest::newRow("compact empty") << QByteArray("[]") << true << 0;
        QTest::newRow("compact") << indexOf(R"("file":"a.md",)" + idA) << true << 1;
        QTest::newRow("id first") << indexOf(idA + R"(,"file":"a.md")") << true << 1;
        QTest::newRow("lower-case id")
            << indexOf(R"("file":"a.md","id":"0f8fad5b-d9cb-469f-a165-70867728950e")") << true << 1;
        QTest::newRow("all white space")
            << QByteArray(" \r\n\t[ {\t\"file\" : \"a.md\" ,\r\n" + idA + " } , {" + idA + ",\"file\":\"\"}\n]\n\n")
            << true << 2;
        QTest::newRow("beyond ASCII") << indexOf(R"("file":"café 東京 😀.md",)" + idA) << true << 1;
        // Any escape in a text takes the data off the plain path, though the reader still finds
        // the entry.
        QTest::newRow("escaped quote") << indexOf("\"file\":\"say \\\"hi\\\".md\"," + idA) << false << 1;
        QTest::newRow("escaped letter") << indexOf("\"file\":\"caf\\u00e9.md\"," + idA) << false << 1;
        QTest::newRow("escaped slash") << indexOf("\"file\":\"a\\/b.md\"," + idA) << false << 1;
        QTest::newRow("other member") << indexOf(R"("file":"a.md","x":[1,{"y":null}],)" + idA) << false << 1;
        // A repeated member name still gives one entry from the reader but is too much for the
        // plain path.
        QTest::newRow("file twice") << indexOf(R"("file":"a.md","file":"b.md",)" + idA) << false << 1;
        QTest::newRow("id twice") << indexOf(idA + "," + idA + R"(,"file":"a.md")") << false << 1;
        QTest::newRow("escaped member name") << indexOf("\"fil\\u0065\":\"a.md\"," + idA) << false << 1;
        // The plain path does not take a leading byte-order mark; the reader does, and finds the
        // entry.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + indexOf(R"("file":"a.md",)" + idA) << false << 1;
        QTest::newRow("another member instead") << indexOf(R"("name":"a.md",)" + idA) << false << 0;
        QTest::newRow("missing id") << indexOf(R"("file":"a.md")") << false << 0;
        QTest::newRow("invalid id") << indexOf(R"("file":"a.md","id":"0F8FAD5B-D9CB-469F-A165-70867728950G")")
                                    << false << 0;
        QTest::newRow("id not text") << indexOf(R"("file":"a.md","id":7)") << false << 0;
        QTest::newRow("file not text") << indexOf(R"("file":null,)" + idA) << false << 0;
        // Malformed JSON gives zero entries from the reader, which the plain path must not
        // contradict.
        QTest::newRow("trailing comma") << "[{" + QByteArray(R"("file":"a.md",)") + idA + "},]" << false << 0;
        QTest::newRow("comma in object") << indexOf(R"("file":"a.md",)" + idA + ",") << false << 0;
        QTest::newRow("text after") << indexOf(R"("file":"a.md",)" + idA) + " x" << false << 0;
        QTest::newRow("second document") << indexOf(R"("file":"a.md",)" + idA) + "[]" << false << 0;
        QTest::newRow("cut short") << QByteArray(R"([{"file":"a.md",)") + idA << false << 0;
        QTest::newRow("cut in a text") << QByteArray("[{\"file\":\"a.m") << false << 0;
        // A raw tab inside a text still gives one entry from the reader, so the plain path hands
        // it over instead of deciding.
        QTest::newRow("raw tab in name") << indexOf("\"file\":\"a\tb.md\"," + idA) << false << 1;
        QTest::newRow("bad UTF-8 in name") << indexOf("\"file\":\"a\xC3(.md\"," + idA) << false << 0;
        // A noncharacter is valid UTF-8, so it stays on the plain path.
        QTest::newRow("noncharacter in name") << indexOf("\"file\":\"a\xEF\xBF\xBF.md\"," + idA) << true << 1;
        // Overlong forms, code points past the last one and encoded surrogates are invalid UTF-8;
        // the reader rejects the whole index.
        QTest::newRow("overlong UTF-8") << indexOf("\"file\":\"a\xC0\xAF.md\"," + idA) << false << 0;
        QTest::newRow("beyond the last code point") << indexOf("\"file\":\"a\xF4\x90\x80\x80.md\"," + idA) << false << 0;
        QTest::newRow("encoded surrogate") << indexOf("\"file\":\"a\xED\xA0\x80.md\"," + idA) << false << 0;
        QTest::newRow("object at top") << ("{" + idA + R"(,"file":"a.md"})") << false << 0;
        QTest::newRow("nothing") << QByteArray() << false << 0;
        QTest::newRow("white space only") << QByteArray(" \n") << false << 0;
    }
    void decodesAsTheJsonReaderDoes()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, plain);
        QFETCH(int, entries);
        // The document reader's result is the reference that every other reading must match.
        const QList<NoteIndexEntry> reference = NoteIndexEntry::decodeWithJsonDocument(data);
        QCOMPARE(reference.size(), entries);
        QList<NoteIndexEntry> walked;
        const bool walkedAll = NoteIndexEntry::forEachPlainEntry(
            data, [&](const QUuid &id, QByteArrayView file) { walked.append({id, QString::fromUtf8(file)}); });
        QCOMPARE(walkedAll, plain);
        // Entries walked are compared only when the plain path claimed the whole data.
        if (walkedAll)
            QCOMPARE(walked, reference);
        QCOMPARE(NoteIndexEntry::decode(data), reference);

        // The scan's form of the index gives the same identifiers.
        const NoteIndex index = NoteIndex::decode(data);
        QCOMPARE(index.size(), reference.size());
        for (qsizetype i = 0; i < reference.size(); ++i) {
            QCOMPARE(index.ids().at(i), reference.at(i).id);
            QCOMPARE(index.idOf(reference.at(i).file), std::optional<QUuid>(reference.at(i).id));
        }
    }

    void indexLooksUpByTheFolderKeys_data()
    {
        QTest::addColumn<bool>("ignoresCase");
        QTest::addColumn<QByteArray>("data");
        // Two names that differ only in case, a third name, and a name beyond ASCII.
        const QList<NoteIndexEntry> entries {{a, "Same.md"}, {b, "same.md"}, {b, "Other.md"}, {a, "Ünïcode.md"}};
        const QByteArray plain = NoteIndexEntry::encode(entries);
        QTest::newRow("exact, plain") << false << plain;
        QTest::newRow("case ignored, plain") << true << plain;
        // An escape sends the whole index through the document reader.
        const QByteArray escaped = NoteIndexEntry::encode(entries + QList<NoteIndexEntry> {{a, "q\"uote.md"}});
        QTest::newRow("exact, escaped") << false << escaped;
        QTest::newRow("case ignored, escaped") << true << escaped;
    }
    void indexLooksUpByTheFolderKeys()
    {
        QFETCH(bool, ignoresCase);
        QFETCH(QByteArray, data);
        const FolderCase names(ignoresCase);
        const NoteIndex index = NoteIndex::decode(data, names);
        QCOMPARE(index.ids().mid(0, 4), (QList<QUuid>{a, b, b, a}));
        // Lookups go through names.key so the key is made the same way the index made its own
        // keys.
        auto idOf = [&](const QString &file) { return index.idOf(names.key(file)); };
        QCOMPARE(idOf("Same.md"), std::optional<QUuid>(a));
        // Where case is ignored both names are one file, and the first entry wins.
        QCOMPARE(idOf("same.md"), std::optional<QUuid>(ignoresCase ? a : b));
        // Upper-case "SAME.md" is found only when case is ignored, and then it is the first entry,
        // a.
        QCOMPARE(idOf("SAME.md"), ignoresCase ? std::optional<QUuid>(a) : std::nullopt);
        QCOMPARE(idOf("Other.md"), std::optional<QUuid>(b));
        // The name beyond ASCII is found in both modes.
        QCOMPARE(idOf("Ünïcode.md"), std::optional<QUuid>(a));
        QCOMPARE(idOf("Other"), std::nullopt);
        QCOMPARE(idOf(""), std::nullopt);
    }

    void indexFindsEveryNameOfALargeIndex()
    {
        QList<NoteIndexEntry> entries;
        // 5000 entries exercise the lookup at size; "note 5000.md" lies just past the last name
        // made.
        for (int i = 0; i < 5000; ++i)
            entries.append({QUuid::createUuid(), QStringLiteral("note %1.md").arg(i)});
        const NoteIndex index = NoteIndex::decode(NoteIndexEntry::encode(entries));
        QCOMPARE(index.ids().size(), entries.size());
        for (const NoteIndexEntry &entry : std::as_const(entries))
            QCOMPARE(index.idOf(entry.file), std::optional<QUuid>(entry.id));
        QCOMPARE(index.idOf(QStringLiteral("note 5000.md")), std::nullopt);
        // A default NoteIndex holds no entries, so every lookup gives nullopt.
        QCOMPARE(NoteIndex().idOf(QStringLiteral("note 1.md")), std::nullopt);
    }

    void duplicateFileFirstEntryWins()
    {
        const QList<NoteIndexEntry> entries {{a, "Same.md"}, {b, "Same.md"}, {b, "Other.md"}};
        // Built with of() and no FolderCase, names compare exactly, so "same.md" is not found.
        const NoteIndex index = NoteIndex::of(entries);
        QCOMPARE(index.idOf(QStringLiteral("Same.md")), std::optional<QUuid>(a));
        QCOMPARE(index.idOf(QStringLiteral("Other.md")), std::optional<QUuid>(b));
        QCOMPARE(index.idOf(QStringLiteral("same.md")), std::nullopt);
    }

    void legacyOrder_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QUuid>>("order");
        // Texts that are not identifiers are skipped, lower case included, keeping the order of
        // the valid ones.
        QTest::newRow("junk text between")
            << QByteArray(R"(["0f8fad5b-d9cb-469f-a165-70867728950e","junk","","7C9E6679-7425-40DE-944B-E07FC1F90AE7"])")
            << QList<QUuid> {a, b};
        // One element that is not a text at all empties the whole order.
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
        // The result is a std::optional, so a parsed default QUuid stays apart from nullopt, which
        // stands for a parse failure.
        QCOMPARE(NoteIndexEntry::parseUuid(u"00000000-0000-0000-0000-000000000000"), std::optional<QUuid>(QUuid()));
    }
};

QTEST_GUILESS_MAIN(TestNoteIndex)
#include "tst_noteindex.moc"

/*
 * Tests for the Typeface helpers behind the font picker: the fixed table of five suggested faces,
 * the list built around the current font, installed families with foundry suffixes stripped,
 * search filtering and font lookup. Several cases read the live font database, so their expected
 * values are computed from whatever fonts the machine has, while the data-driven cases pin exact
 * strings and order. The same file checks DisplayNumber's whole-number and percent text and
 * SidebarSort's raw values and labels. Each slot stands alone, and QTEST_MAIN supplies the
 * application object the font database needs.
 */
#include "text/DisplayNumber.h"
#include "app/sidebar/SidebarSort.h"
#include "app/picker/Typeface.h"
#include "export/FontResolver.h"
#include "text/LocalizedText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTest>

namespace {
// Reduces faces to their fontName fields in order, so whole lists can be compared as plain
// strings; display text and tags are checked separately where they matter.
QStringList fontNames(const QList<Typeface> &faces)
{
    QStringList names;
    for (const Typeface &face : faces)
        names << face.fontName;
    return names;
}
// Expected order of the suggested table; the checks compare whole lists, so order counts as well
// as membership.
const QStringList five = {"New York", "SF Pro", "Georgia", "Helvetica Neue", "SF Mono"};
} // namespace

class TestTypeface : public QObject
{
    Q_OBJECT
private slots:
    // Every suggested entry shows its fontName as its display text, and the tags follow the table
    // order: serif, sans, serif, sans, mono.
    void suggestedTable()
    {
        const auto &s = Typeface::suggested();
        QCOMPARE(fontNames(s), five);
        QStringList tags;
        for (const auto &f : s) {
            tags << f.tag;
            QCOMPARE(f.display, f.fontName);
        }
        QCOMPARE(tags, QStringList({"Serif", "Sans", "Serif", "Sans", "Mono"}));
    }

    // displayName returns the name unchanged for a suggested face, for an unlisted family and for
    // a spelling that differs only in case.
    void displayName()
    {
        QCOMPARE(Typeface::displayName("SF Mono"), QStringLiteral("SF Mono"));
        QCOMPARE(Typeface::displayName("Inter"), QStringLiteral("Inter"));
        QCOMPARE(Typeface::displayName("sf mono"), QStringLiteral("sf mono")); // exact match only
    }

    // A current font already among the five leaves the five unchanged; anything else, installed or
    // not, is put in front. The case-differs row shows membership is case-sensitive: "georgia"
    // becomes a sixth entry beside "Georgia".
    void currentFontInsertion_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("suggested") << "SF Mono" << "Custom" << five;
        QTest::newRow("installed, not suggested") << "DejaVu Serif" << "Custom"
                                                  << (QStringList{"DejaVu Serif"} + five);
        QTest::newRow("unknown name") << "No Such Face" << "" << (QStringList{"No Such Face"} + five);
        QTest::newRow("case differs") << "georgia" << "Custom" << (QStringList{"georgia"} + five);
    }

    void currentFontInsertion()
    {
        QFETCH(QString, current);
        QFETCH(QString, tag);
        QFETCH(QStringList, expected);
        const QList<Typeface> list = Typeface::withCurrent(current, tag);
        QCOMPARE(fontNames(list), expected);
        // Only when an entry was prepended does the first row carry the current name as both
        // fontName and display, with the given tag, and the untouched suggested table behind it.
        if (list.size() == 6) {
            QCOMPARE(list.first(), (Typeface{current, current, tag}));
            QCOMPARE(list.mid(1), Typeface::suggested());
        }
    }

    void installedFamiliesHideDotNamesAndIgnoreCase()
    {
        // The installed list must be non-empty, sorted by the case-insensitive compare, free of
        // dot-prefixed names and foundry brackets, and hold no duplicates.
        const QStringList families = Typeface::installedFamilies();
        QVERIFY(!families.isEmpty());
        for (const QString &f : families)
            QVERIFY2(!f.startsWith('.'), qPrintable(f));
        for (int i = 1; i < families.size(); ++i)
            QVERIFY2(LocalizedText::caseInsensitiveCompare(families[i - 1], families[i]) <= 0,
                     qPrintable(families[i - 1] + " / " + families[i]));
        // Compared against the database after foundry stripping, exactly the dot-prefixed names
        // are missing and nothing else.
        const QStringList all = Typeface::withoutFoundries(QFontDatabase::families());
        QCOMPARE(families.size(), all.size() - std::count_if(all.cbegin(), all.cend(), [](const QString &f) {
                                      return f.startsWith('.');
                                  }));
        // One row per family, never the foundry fontconfig found it under.
        for (const QString &f : families)
            QVERIFY2(!f.contains('['), qPrintable(f));
        // A set of the same names has the same size only if no family appears twice.
        QCOMPARE(QSet<QString>(families.cbegin(), families.cend()).size(), families.size());
    }

    // The font database lists a family that several foundries provide once
    // per foundry, as "Family [Foundry]".
    void foundriesLeaveTheFamilyName_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no foundries") << QStringList{"Inter", "DejaVu Sans"} << QStringList{"Inter", "DejaVu Sans"};
        // Both foundry variants collapse into one family name, which keeps the position of its
        // first appearance.
        QTest::newRow("two foundries") << QStringList{"C059 [UKWN]", "C059 [urw]", "Inter"}
                                       << QStringList{"C059", "Inter"};
        // A foundry part that contains a space, such as "URW ", is still removed.
        QTest::newRow("foundry with a space") << QStringList{"D050000L [urw]", "D050000L [URW ]"}
                                              << QStringList{"D050000L"};
        QTest::newRow("three foundries, spaces in the family")
            << QStringList{"Nimbus Sans [urw]", "Nimbus Sans [URW ]", "Nimbus Sans [UKWN]", "Nimbus Sans Narrow [urw]",
                           "Nimbus Sans Narrow [UKWN]"}
            << QStringList{"Nimbus Sans", "Nimbus Sans Narrow"};
        // A plain name and a foundry variant of it merge into the single plain name.
        QTest::newRow("plain name beside a foundry's")
            << QStringList{"Foo", "Foo [bar]"} << QStringList{"Foo"};
        // Only a trailing bracketed part counts as a foundry: a leading bracket or an unclosed one
        // stays, and "Odd ] [x]" loses only its last part.
        QTest::newRow("brackets that are not a foundry")
            << QStringList{"[Bracket]", "Name [open", "Odd ] [x]"} << QStringList{"[Bracket]", "Name [open", "Odd ]"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }

    void foundriesLeaveTheFamilyName()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, expected);
        QCOMPARE(Typeface::withoutFoundries(listed), expected);
    }

    // A family listed without its foundries is still found by that name:
    // the editor and the picker set it in its own face.
    void familiesFromSeveralFoundriesResolveByName()
    {
        // Only database names carrying a foundry suffix are checked; each stripped family must
        // resolve, at 17 logical pixels, to a font whose family is exactly that name.
        for (const QString &listed : QFontDatabase::families()) {
            if (!listed.contains(" ["))
                continue;
            const QString family = Typeface::withoutFoundries({listed}).constFirst();
            const QFont font = resolveFont(family, 17, false, FontUnit::LogicalPixels);
            QCOMPARE(font.family(), family);
        }
    }

    // Inter is current and not suggested, so withCurrent prepends it; remainingFamilies then drops
    // Inter and Georgia, which are already listed, and keeps the rest untagged in input order.
    void searchAndRemainingFamilies()
    {
        const QStringList families = {"DejaVu Sans Mono", "Georgia", "Inter", "JetBrains Mono", "liberation mono"};
        const QList<Typeface> listed = Typeface::withCurrent("Inter", "Custom");
        const QList<Typeface> rest = Typeface::remainingFamilies(families, listed);
        QCOMPARE(fontNames(rest), QStringList({"DejaVu Sans Mono", "JetBrains Mono", "liberation mono"}));
        for (const Typeface &f : rest)
            QVERIFY(f.tag.isEmpty());
        // Filtering ignores case: "mOnO" finds only SF Mono among the six listed, and "MONO" keeps
        // every remaining family, lower-case "liberation mono" included.
        QCOMPARE(fontNames(Typeface::filtered(listed, "mOnO")), QStringList({"SF Mono"}));
        QCOMPARE(fontNames(Typeface::filtered(rest, "MONO")), fontNames(rest));
        // An empty search returns the list unchanged, and a search matching nothing returns an
        // empty list.
        QCOMPARE(Typeface::filtered(listed, ""), listed);
        QVERIFY(Typeface::filtered(listed, "zzz").isEmpty());
        // The search text is used as typed: a trailing space must match too.
        QCOMPARE(fontNames(Typeface::filtered(listed, "SF ")), QStringList({"SF Pro", "SF Mono"}));
    }

    void fontLookup()
    {
        // SF Mono resolves to the system's fixed-pitch family rather than to a family of that
        // literal name, while an installed name resolves to itself.
        QCOMPARE(Typeface::font("SF Mono", 16).family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(Typeface::font("Inter", 16).family(), QStringLiteral("Inter"));
        // Sizes are logical pixels on screen.
        QCOMPARE(QFontInfo(Typeface::font("Inter", 16)).pixelSize(), 16);
        QCOMPARE(QFontInfo(Typeface::font("New York", 18)).pixelSize(), 18);
        // New York comes back with a serif style hint.
        QCOMPARE(Typeface::font("New York", 18).styleHint(), QFont::Serif);
    }

    void previewFaceIsTheEditorsFace_data()
    {
        // Rows cover each of the five suggested names, an installed family, a missing family and a
        // lower-case spelling of a suggested name.
        QTest::addColumn<QString>("name");
        for (const QString &name : five)
            QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("installed family") << QStringLiteral("DejaVu Serif");
        QTest::newRow("no such font") << QStringLiteral("Nonexistent Grotesk");
        QTest::newRow("New York in lower case") << QStringLiteral("new york");
    }

    void previewFaceIsTheEditorsFace()
    {
        // Whatever stands in for a name that is not installed, the picker
        // shows the face the editor will write in.
        QFETCH(QString, name);
        // QFontInfo reports the font actually matched, not the one requested, so agreement on
        // family, style, pitch and pixel size means the preview and the editor settle on the same
        // substitute.
        const QFontInfo picker(Typeface::font(name, 18));
        const QFontInfo editor(resolveFont(name, 18, false, FontUnit::LogicalPixels)); // as the editor asks
        QCOMPARE(picker.family(), editor.family());
        QCOMPARE(picker.styleName(), editor.styleName());
        QCOMPARE(picker.fixedPitch(), editor.fixedPitch());
        QCOMPARE(picker.pixelSize(), editor.pixelSize());
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("percent");
        QTest::newRow("17.9") << 17.9 << "17" << "1789"; // 17.9 × 100 is 1789.999…
        QTest::newRow("0.5") << 0.5 << "0" << "50";
        // Both functions truncate toward zero: 0.999 gives "0" and "99", never "1" or "100".
        QTest::newRow("0.999") << 0.999 << "0" << "99";
        QTest::newRow("1") << 1.0 << "1" << "100";
        QTest::newRow("0") << 0.0 << "0" << "0";
        // NaN and a value as large as 1e300 both give a dash instead of digits.
        QTest::newRow("nan") << qQNaN() << "–" << "–";
        QTest::newRow("huge") << 1e300 << "–" << "–";
    }

    void wholeNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, whole);
        QFETCH(QString, percent);
        QCOMPARE(DisplayNumber::whole(value), whole);
        QCOMPARE(DisplayNumber::wholePercent(value), percent);
    }

    void sidebarSortRawValues()
    {
        QStringList raws, labels;
        // Each case's rawValue must round-trip through fromRaw, while raw values are matched
        // case-sensitively and an empty string matches no case.
        for (SidebarSort s : SidebarSort::allCases()) {
            raws << s.rawValue();
            labels << s.label();
            QCOMPARE(SidebarSort::fromRaw(s.rawValue()), std::optional<SidebarSort>(s));
        }
        // allCases has a fixed order: manual, lastEdited, title.
        QCOMPARE(raws, QStringList({"manual", "lastEdited", "title"}));
        QCOMPARE(labels, QStringList({"Manual", "Last Edited", "Title"}));
        QVERIFY(!SidebarSort::fromRaw("Title").has_value());
        QVERIFY(!SidebarSort::fromRaw("lastedited").has_value());
        QVERIFY(!SidebarSort::fromRaw("").has_value());
    }
};

QTEST_MAIN(TestTypeface)
#include "tst_typeface.moc"

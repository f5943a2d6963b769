#include "app/footer/FooterView.h"
#include "app/common/MonospacedDigitsLabel.h"
#include "app/picker/TypefacePicker.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "suggestions/SuggestionHint.h"
#include "support/Layout.h"
#include "support/Pixels.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QLayout>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// The widgets of the popup whose layout is not done. Once it is, each one
// that has a layout and is placed by its parent's (and has no height given
// outright) is as tall as its layout asks at its width. A part whose
// content changed relays out its parent, and so on up to the popup, one
// level per turn of the event loop; the levels not reached yet still
// answer from their old hints, so the popup matches its layout before the
// first turn, and after the panel's turn the panel looks whole inside a
// popup of the old height (its bottom margin cut).
QStringList unsettled(QWidget *popup)
{
    QList<QWidget *> all = popup->findChildren<QWidget *>();
    all.prepend(popup);
    QStringList found;
    for (QWidget *w : all) {
        QLayout *layout = w->layout();
        if (!layout || !w->isVisibleTo(popup))
            continue;
        if (w != popup
            && (w->minimumHeight() == w->maximumHeight() || !Layout::laidOut(w->parentWidget()->layout(), w)))
            continue;
        const int asked = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w->width())
                                                      : layout->totalSizeHint().height();
        if (w->height() != asked)
            found << QStringLiteral("%1 %2 high, its layout asks %3")
                         .arg(QString::fromLatin1(w->metaObject()->className()))
                         .arg(w->height())
                         .arg(asked);
    }
    return found;
}

// Delivers the event loop's turns one at a time until the popup's layout
// is done. A wait bounded by time may stop between any two turns on a busy
// machine; this one never stops at a relayout half done.
bool settle(QWidget *popup)
{
    for (int turn = 0; turn < 20; ++turn) {
        if (unsettled(popup).isEmpty())
            return true;
        QCoreApplication::processEvents();
    }
    qWarning("%s", qPrintable(unsettled(popup).join(QLatin1Char('\n'))));
    return false;
}

} // namespace

class TestFooterView : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Settings::shared().remove(SettingsKeys::fontName);
        Settings::shared().remove(SettingsKeys::fontSize);
    }

    void counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("words");
        QTest::newRow("no note") << QString() << "0 characters" << "0 words";
        QTest::newRow("family emoji") << QStringLiteral("👨‍👩‍👧") << "1 characters" << "0 words";
        QTest::newRow("punctuation only") << QStringLiteral("… — !? ") << "7 characters" << "0 words";
        QTest::newRow("prose") << QStringLiteral("# Hello, wörld!\nIt's 9 o'clock.") << "31 characters" << "5 words";
    }

    void counts()
    {
        QFETCH(QString, text);
        QFETCH(QString, characters);
        QFETCH(QString, words);
        FooterView footer;
        footer.setText(QStringLiteral("something else first"));
        // The interval after that count is over (its timer has fired), so
        // the next text is counted at once.
        const QList<QTimer *> timers = footer.findChildren<QTimer *>();
        const auto interval = std::find_if(timers.cbegin(), timers.cend(),
                                           [](const QTimer *t) { return t->interval() == FooterView::countIntervalMs; });
        QVERIFY(interval != timers.cend());
        QVERIFY((*interval)->isActive());
        QTRY_VERIFY(!(*interval)->isActive());
        footer.setText(text);
        QCOMPARE(footer.charactersLabel()->text(), characters);
        QCOMPARE(footer.wordsLabel()->text(), words);
    }

    // Inter's digits have widths of their own ("1" is narrower than "8"),
    // as many desktop fonts' do; laid out in equal cells, numbers with as
    // many digits take the same width.
    void digitsTakeEqualWidths_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("counts") << "11 characters" << "88 characters";
        QTest::newRow("percent") << "11%" << "80%";
        QTest::newRow("size") << "11 pt" << "28 pt";
        QTest::newRow("every digit") << "1111111111" << "0123456789";
    }

    void digitsTakeEqualWidths()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFont inter(QStringLiteral("Inter"));
        inter.setPixelSize(13);
        QCOMPARE(QFontInfo(inter).family(), QStringLiteral("Inter"));
        const QFontMetricsF metrics(inter);
        QVERIFY(metrics.horizontalAdvance(a) != metrics.horizontalAdvance(b)); // what a plain label shows
        QCOMPARE(MonospacedDigitsLabel::textWidth(metrics, a), MonospacedDigitsLabel::textWidth(metrics, b));
        MonospacedDigitsLabel label;
        label.setFont(inter);
        label.setText(a);
        const int width = label.sizeHint().width();
        label.setText(b);
        QCOMPARE(label.sizeHint().width(), width);
        QVERIFY(width >= metrics.horizontalAdvance(b)); // room for every glyph
        // The text is drawn, in the label's colour.
        label.resize(label.sizeHint());
        const QImage shot = label.grab().toImage();
        QVERIFY(Pixels::inkContrast(shot, shot.rect()) >= 60);
    }

    // As the counts change, the word count stays where it was.
    void countsDoNotShift()
    {
        const QFont before = QApplication::font();
        QFont inter(QStringLiteral("Inter"));
        inter.setPixelSize(13);
        QApplication::setFont(inter);
        FooterView footer;
        footer.resize(600, footer.sizeHint().height());
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        footer.setText(QString(11, u'x'));
        QTRY_COMPARE(footer.charactersLabel()->text(), QStringLiteral("11 characters"));
        QTRY_VERIFY(footer.countsAreCurrent());
        QCoreApplication::processEvents(); // the row laid out for two digits
        const int wordsAt = footer.wordsLabel()->x();
        footer.setText(QString(88, u'x'));
        QTRY_COMPARE(footer.charactersLabel()->text(), QStringLiteral("88 characters"));
        QCoreApplication::processEvents();
        QCOMPARE(footer.wordsLabel()->x(), wordsAt);
        QApplication::setFont(before);
    }

    // A count with as many digits as the last one changes no layout (a
    // relayout of the footer on every keystroke was a share of typing's
    // latency); one more digit lays the row out again.
    void sameDigitCountsLeaveTheLayoutAlone()
    {
        FooterView footer;
        footer.resize(600, footer.sizeHint().height());
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        footer.setText(QString(11, u'x'));
        QTRY_VERIFY(footer.countsAreCurrent());
        QCoreApplication::processEvents();
        struct LayoutRequests : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::LayoutRequest;
                return false;
            }
        } requests;
        footer.installEventFilter(&requests);
        footer.layout()->invalidate(); // a request now would show
        QCoreApplication::processEvents();
        requests.count = 0;
        QTRY_VERIFY(footer.countsAreCurrent());
        footer.setText(QString(88, u'x'));
        QTRY_COMPARE(footer.charactersLabel()->text(), QStringLiteral("88 characters"));
        QCoreApplication::processEvents();
        QCOMPARE(requests.count, 0);
        QTRY_VERIFY(footer.countsAreCurrent());
        footer.setText(QString(100, u'x'));
        QTRY_COMPARE(footer.charactersLabel()->text(), QStringLiteral("100 characters"));
        QTRY_VERIFY(requests.count > 0);
        // The label is as wide as its text asks, and whole.
        QCOMPARE(footer.charactersLabel()->size(), footer.charactersLabel()->sizeHint());
    }

    void longTextIsCountedOnceTypingPauses()
    {
        FooterView footer;
        QString text = QStringLiteral("word ").repeated(FooterView::immediateCountLimit / 5 + 10);
        footer.setText(text);
        QVERIFY(!footer.countsAreCurrent());
        text += QStringLiteral("👍🏽 end");
        footer.setText(text); // another keystroke restarts the wait
        QTRY_VERIFY(footer.countsAreCurrent());
        const qsizetype words = FooterView::immediateCountLimit / 5 + 10 + 1;
        QCOMPARE(footer.wordsLabel()->text(), QStringLiteral("%1 words").arg(words));
        QCOMPARE(footer.charactersLabel()->text(),
                 QStringLiteral("%1 characters").arg((words - 1) * 5 + 1 + 4)); // emoji with its skin tone is one
        // Back to a short text: the pending count of the long one is dropped.
        footer.setText(QStringLiteral("two words"));
        QTRY_VERIFY(footer.countsAreCurrent());
        QCOMPARE(footer.wordsLabel()->text(), QStringLiteral("2 words"));
    }

    void fastTypingIsCountedOncePerInterval()
    {
        FooterView footer;
        footer.setText(QStringLiteral("one"));
        QCOMPARE(footer.wordsLabel()->text(), QStringLiteral("1 words")); // the first change at once
        footer.setText(QStringLiteral("one two"));
        footer.setText(QStringLiteral("one two three"));
        QVERIFY(!footer.countsAreCurrent());
        QTRY_VERIFY(footer.countsAreCurrent());
        QCOMPARE(footer.wordsLabel()->text(), QStringLiteral("3 words"));
        QCOMPARE(footer.charactersLabel()->text(), QStringLiteral("13 characters"));
    }

    // The footer keeps no copy of the note's text: a text still shared
    // would be copied whole by the editor's next keystroke.
    void keepsNoReferenceToTheText()
    {
        FooterView footer;
        QString text = QString::fromUtf8("a short note"); // on the heap, not shared
        footer.setText(text);
        QVERIFY(text.isDetached());
        QCOMPARE(footer.charactersLabel()->text(), QStringLiteral("12 characters"));
    }

    // Following a document, the labels follow its edits.
    void followsTheDocumentsEdits()
    {
        FooterView footer;
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("One two\r\nthree"));
        footer.followDocument(&doc);
        QTRY_VERIFY(footer.countsAreCurrent());
        QCOMPARE(footer.wordsLabel()->text(), QStringLiteral("3 words"));
        QCOMPARE(footer.charactersLabel()->text(), QStringLiteral("13 characters"));
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" four\nfive 👍🏽"));
        QTRY_VERIFY(footer.countsAreCurrent());
        QCOMPARE(footer.wordsLabel()->text(), QStringLiteral("5 words"));
        QCOMPARE(footer.charactersLabel()->text(), QStringLiteral("25 characters"));
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        QTRY_VERIFY(footer.countsAreCurrent());
        QCOMPARE(footer.charactersLabel()->text(), QStringLiteral("0 characters"));
    }

    void typefaceButtonFollowsTheSettings()
    {
        FooterView a, b;
        QCOMPARE(a.typefaceButton()->text(), QStringLiteral("New York · 17 pt"));
        QCOMPARE(a.typefaceButton()->cursor().shape(), Qt::PointingHandCursor);
        Settings::shared().setReal(SettingsKeys::fontSize, 17.9);
        Settings::shared().setString(SettingsKeys::fontName, "DejaVu Serif");
        QCOMPARE(a.typefaceButton()->text(), QStringLiteral("DejaVu Serif · 17 pt"));
        QCOMPARE(b.typefaceButton()->text(), QStringLiteral("DejaVu Serif · 17 pt"));
        Settings::shared().setString(SettingsKeys::fontName, "SF Mono");
        Settings::shared().setReal(SettingsKeys::fontSize, 28);
        QCOMPARE(b.typefaceButton()->text(), QStringLiteral("SF Mono · 28 pt"));
    }

    void hintShowsInEveryFooterUntilItClears()
    {
        FooterView a, b;
        a.show();
        QVERIFY(!a.hintLabel()->isVisibleTo(&a));
        const int charactersX = a.charactersLabel()->x();
        SuggestionHint::shared().show(QStringLiteral("No suggestion"));
        for (FooterView *footer : {&a, &b}) {
            QVERIFY(footer->hintLabel()->isVisibleTo(footer));
            QCOMPARE(footer->hintLabel()->text(), QStringLiteral("No suggestion"));
        }
        QApplication::processEvents();
        QCOMPARE(a.charactersLabel()->x(), charactersX);
        QTRY_VERIFY_WITH_TIMEOUT(!a.hintLabel()->isVisibleTo(&a), SuggestionHint::clearDelayMs + 20000);
        QTRY_VERIFY(!b.hintLabel()->isVisibleTo(&b));
    }

    void buttonOpensAndClosesThePicker()
    {
        FooterView footer;
        footer.resize(700, 40);
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        QVERIFY(!footer.showPicker());
        footer.typefaceButton()->click();
        QVERIFY(footer.showPicker());
        QVERIFY(footer.picker());
        QVERIFY(footer.picker()->window() != &footer);
        QCOMPARE(footer.picker()->window()->windowType(), Qt::Popup);
        footer.typefaceButton()->click();
        QTRY_VERIFY(!footer.showPicker());
        footer.typefaceButton()->click();
        QVERIFY(footer.showPicker());
        footer.picker()->doneButton()->click();
        QTRY_VERIFY(!footer.showPicker());
    }

    void pickerKeepsItsSizeAndStaysOnTheScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        FooterView footer;
        footer.resize(700, 40);
        footer.move(area.left() + 20, area.bottom() - 60);
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        footer.typefaceButton()->click();
        QVERIFY(footer.showPicker());
        QWidget *popup = footer.picker()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QRect opened = popup->geometry();
        QVERIFY2(area.contains(opened), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(opened.x()).arg(opened.y())
                                                       .arg(opened.width()).arg(opened.height())));

        for (const QString &search : {QStringLiteral("zzqq"), QString(), QStringLiteral("mono"), QString()}) {
            footer.picker()->setSearch(search);
            // Whatever resize the new list asks for has run.
            QVERIFY(settle(popup));
            QCOMPARE(popup->height(), popup->layout()->totalHeightForWidth(popup->width()));
            QCOMPARE(popup->geometry(), opened);
        }
        QVERIFY(footer.picker()->list()->isVisibleTo(popup));
    }

    // The picker as the footer opens it, at whatever scale the screen has
    // (also run with QT_SCALE_FACTOR 1.5 and 2): as tall as its panel needs,
    // the wrapped sample sentence included, and inside the screen. A
    // screen too short for the whole panel takes the difference from the
    // list, which scrolls.
    void pickerIsWholeAtTheScreenScale()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        FooterView footer;
        footer.resize(700, 40);
        footer.move(area.left() + 20, area.bottom() - 60);
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        footer.typefaceButton()->click();
        QWidget *popup = footer.picker()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        // Each face sets the sample sentence in other widths: it may wrap
        // onto more lines or fewer.
        for (const QString &face : {QStringLiteral("New York"), QStringLiteral("SF Mono"), QStringLiteral("SF Pro")}) {
            Settings::shared().setString(SettingsKeys::fontName, face);
            // The new sample relays the panel out, then the popup.
            QVERIFY2(settle(popup), qPrintable(face));
            const QStringList faults = Layout::faults(popup);
            QVERIFY2(faults.isEmpty(), qPrintable(face + ":\n" + faults.join(QLatin1Char('\n'))));
            QVERIFY2(area.contains(popup->geometry()), qPrintable(face));
            // This screen has room for the whole panel.
            QCOMPARE(popup->height(), popup->layout()->totalHeightForWidth(popup->width()));
            QCOMPARE(footer.picker()->list()->height(), TypefacePicker::listHeight);
        }
    }
};

QTEST_MAIN(TestFooterView)
#include "tst_footerview.moc"

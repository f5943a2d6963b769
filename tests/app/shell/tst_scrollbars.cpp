// The scroll bars of the lists outside the editor: thin, without arrow
// buttons, with a thumb that stands out from its track in both themes.
#include "app/settings/SettingsView.h"
#include "app/sidebar/SidebarView.h"
#include "app/picker/TypefacePicker.h"
#include "app/shell/VellomarApp.h"
#include "support/NotesFixture.h"
#include "support/Pixels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// Copies the bar's range, steps, position, value and orientation into a style option, so that
// subControlRect and drawComplexControl below work out the same geometry the bar would use when it
// paints itself; SC_All asks for every part, arrows included.
QStyleOptionSlider optionFor(const QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}
} // namespace

class TestScrollBars : public QObject
{
    Q_OBJECT
private slots:
    // Each dark row sets the application palette, so it is put back to light after every row and
    // cannot leak into the next one.
    void cleanup() { QApplication::setPalette(VellomarApp::lightPalette()); }

    void thinArrowlessAndVisible_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<bool>("dark");
        // Each of the three surfaces runs once in each theme, giving six rows.
        for (const char *surface : {"sidebar", "typeface picker", "settings typefaces"}) {
            QTest::addRow("%s, light", surface) << QString::fromLatin1(surface) << false;
            QTest::addRow("%s, dark", surface) << QString::fromLatin1(surface) << true;
        }
    }

    void thinArrowlessAndVisible()
    {
        QFETCH(QString, surface);
        QFETCH(bool, dark);
        const QPalette palette = dark ? VellomarApp::darkPalette() : VellomarApp::lightPalette();
        QApplication::setPalette(palette);
        NotesFixture notes;
        std::unique_ptr<NotesManager> manager;
        std::unique_ptr<QWidget> owner;
        QScrollBar *bar = nullptr;
        if (surface == QLatin1String("sidebar")) {
            manager = std::make_unique<NotesManager>(*notes.storage);
            auto *sidebar = new SidebarView(manager.get());
            owner.reset(sidebar);
            bar = sidebar->list()->verticalScrollBar();
        } else if (surface == QLatin1String("typeface picker")) {
            auto *picker = new TypefacePicker;
            owner.reset(picker);
            bar = picker->list()->verticalScrollBar();
        } else {
            auto *settings = new SettingsView;
            owner.reset(settings);
            bar = settings->typefaceBox()->view()->verticalScrollBar();
        }
        QVERIFY(bar);
        // With a range of 0 to 1000, a page step of 100 and a 300 px length, the thumb is expected
        // at about 30 px.
        bar->setRange(0, 1000);
        bar->setPageStep(100);
        bar->setValue(0);
        // The width comes from the bar's own size hint and the length is fixed, so the thumb check
        // below has a known track to measure against.
        bar->resize(bar->sizeHint().width(), 300);

        // Thin: the size hint is at most 10 px wide.
        QVERIFY2(bar->sizeHint().width() <= 10, qPrintable(QString::number(bar->sizeHint().width())));
        const QStyleOptionSlider option = optionFor(bar);
        // Arrowless: the style gives neither arrow button any area.
        for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
        // The thumb fills its share of the length: a tenth here.
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QVERIFY2(qAbs(thumb.height() - 30) <= 2, qPrintable(QString::number(thumb.height())));

        // Drawn as the bar paints itself, over the window's colour, the thumb
        // stands out from the track.
        QImage image(bar->size(), QImage::Format_RGB32);
        // An RGB32 image has no alpha, so it is filled with the window colour first and the bar is
        // drawn over what the window would show.
        image.fill(palette.color(QPalette::Window));
        {
            // The painter is scoped so that painting ends before the image is read.
            QPainter p(&image);
            bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, bar);
        }
        const int contrast = Pixels::inkContrast(image, thumb);
        QVERIFY2(contrast >= 70, qPrintable(QString::number(contrast)));
    }
};

QTEST_MAIN(TestScrollBars)
#include "tst_scrollbars.moc"

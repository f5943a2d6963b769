/*
 * Builds the typeface panel from top to bottom and keeps it in step with the "fontName" and
 * "fontSize" settings. Each settings observer reruns updatePreview, plus rebuildList or
 * updateSize, and every search edit reruns rebuildList, which rebuilds the model from scratch from
 * Typeface's lists. Row clicks and slider moves only write the settings; the panel refreshes
 * through the observers. Colours that depend on the palette are set in changeEvent, which the
 * constructor also runs once with a null event.
 */
#include "app/picker/TypefacePicker.h"

#include "app/picker/Card.h"
#include "app/picker/TypefaceDelegate.h"
#include "app/common/ClearSearchButton.h"
#include "app/common/MonospacedDigitsLabel.h"
#include "app/common/SeeThroughBase.h"
#include "app/common/Symbols.h"
#include "app/common/ThinScrollBarStyle.h"
#include "text/DisplayNumber.h"
#include "export/FontResolver.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QEvent>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

const QString TypefacePicker::sampleSentence =
    QStringLiteral("She wrote the way light comes through glass — slowly, then all at once.");

QColor TypefacePicker::secondaryColour(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor TypefacePicker::tintColour(const QPalette &palette)
{
    return palette.color(QPalette::Link);
}

TypefacePicker::TypefacePicker(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("typefacePicker"));
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);

    // 1. Header.
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Typeface"), this);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch(1);
    m_done = new QToolButton(this);
    m_done->setText(QStringLiteral("Done"));
    m_done->setAutoRaise(true);
    m_done->setCursor(Qt::PointingHandCursor);
    connect(m_done, &QToolButton::clicked, this, &TypefacePicker::dismissRequested);
    header->addWidget(m_done);
    column->addLayout(header);

    // 2. Preview card.
    auto *card = new Card(12, this);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 14, 14, 14);
    cardColumn->setSpacing(8);
    m_sample = new QLabel(sampleSentence, card);
    m_sample->setWordWrap(true);
    m_caption = new QLabel(card);
    cardColumn->addWidget(m_sample);
    cardColumn->addWidget(m_caption);
    column->addWidget(card);

    // 3. Search field.
    auto *searchCard = new Card(8, this);
    auto *searchRow = new QHBoxLayout(searchCard);
    searchRow->setContentsMargins(12, 8, 12, 8);
    searchRow->setSpacing(8);
    m_searchIcon = new QLabel(searchCard);
    searchRow->addWidget(m_searchIcon);
    m_search = new QLineEdit(searchCard);
    m_search->setPlaceholderText(QStringLiteral("Search typefaces"));
    m_search->setFrame(false);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    SeeThroughBase::apply(m_search);
    searchRow->addWidget(m_search, 1);
    m_clear = new ClearSearchButton(12, searchCard);
    // Clearing the text emits textChanged, which hides the button and rebuilds the list.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    searchRow->addWidget(m_clear);
    searchCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(searchCard);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_clear->setVisible(!m_search->text().isEmpty());
        rebuildList();
    });

    // 4. The lists, or the no-match text.
    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TypefaceDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFixedHeight(listHeight);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    SeeThroughBase::apply(m_list);
    ThinScrollBarStyle::apply(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Headers are ItemIsEnabled and so emit clicked too; the KindRole check keeps a header
        // click from choosing anything.
        if (index.data(KindRole).toInt() == RowKind)
            choose(index.data(FontNameRole).toString());
    });
    // The list and the no-match text share one area of the list's fixed
    // height, so the panel keeps its size whatever the search finds.
    auto *listArea = new QWidget(this);
    m_listArea = listArea;
    listArea->setFixedHeight(listHeight);
    auto *listColumn = new QVBoxLayout(listArea);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    // m_list was built with the panel as parent and moves here into the list area, whose fixed
    // height limitHeight changes together with the list's.
    m_list->setParent(listArea);
    listColumn->addWidget(m_list);
    // The no-match text with 20 above and below; the padding lives in a
    // layout, where a style or font change cannot drop it.
    m_noMatchHolder = new QWidget(listArea);
    auto *noMatchColumn = new QVBoxLayout(m_noMatchHolder);
    noMatchColumn->setContentsMargins(0, 20, 0, 20);
    m_noMatch = new QLabel(m_noMatchHolder);
    m_noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatch->setWordWrap(true);
    noMatchColumn->addWidget(m_noMatch);
    m_noMatchHolder->setVisible(false);
    listColumn->addWidget(m_noMatchHolder);
    // The stretch takes the height the no-match text leaves free, which keeps that text at the top
    // of the area.
    listColumn->addStretch(1);
    column->addWidget(listArea);

    // 5. Size row.
    auto *sizeCard = new Card(12, this);
    auto *sizeRow = new QHBoxLayout(sizeCard);
    sizeRow->setContentsMargins(14, 14, 14, 14);
    sizeRow->setSpacing(12);
    auto *smallA = new QLabel(QStringLiteral("A"), sizeCard);
    smallA->setFont(withLogicalPixelSize(smallA->font(), 13));
    sizeRow->addWidget(smallA);
    m_slider = new QSlider(Qt::Horizontal, sizeCard);
    // Whole points from 11 to 28; updateSize clamps the stored size into this range.
    m_slider->setRange(11, 28);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // While updateSize moves the slider, the flag keeps valueChanged from writing back: a
        // stored 12.5 would put the slider at 12, and without the flag it would overwrite the
        // setting with 12.
        if (!m_updatingSlider)
            Settings::shared().setReal(SettingsKeys::fontSize, value);
    });
    sizeRow->addWidget(m_slider, 1);
    auto *bigA = new QLabel(QStringLiteral("A"), sizeCard);
    bigA->setFont(withLogicalPixelSize(bigA->font(), 21));
    sizeRow->addWidget(bigA);
    m_sizeLabel = new MonospacedDigitsLabel(sizeCard);
    m_sizeLabel->setFixedWidth(46);
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(m_sizeLabel);
    sizeCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(sizeCard);
    // The labels are named before changeEvent(nullptr) below, which finds them by this name to
    // give them the secondary palette.
    for (QLabel *label : {smallA, bigA})
        label->setObjectName(QStringLiteral("secondaryText"));

    // A new font name moves the checkmark and can add, drop or change the "Custom" entry for the
    // current face, so the list is rebuilt along with the preview.
    Settings::shared().observe(SettingsKeys::fontName, this, [this] {
        updatePreview();
        rebuildList();
    });
    // The size feeds the caption's "PT" figure as well as the slider and the size label.
    Settings::shared().observe(SettingsKeys::fontSize, this, [this] {
        updatePreview();
        updateSize();
    });
    // A null event runs the palette setup once without a base-class call; the three updates then
    // fill the preview, the size and the list.
    changeEvent(nullptr);
    updatePreview();
    updateSize();
    rebuildList();
}

QString TypefacePicker::currentFontName() const
{
    return Settings::shared().string(SettingsKeys::fontName, SettingsDefaults::fontName);
}

QList<Typeface> TypefacePicker::suggestedTypefaces() const
{
    // A current font outside the five comes first, tagged "Custom".
    return Typeface::withCurrent(currentFontName(), QStringLiteral("Custom"));
}

QList<Typeface> TypefacePicker::filteredSuggested() const
{
    return Typeface::filtered(suggestedTypefaces(), search());
}

QList<Typeface> TypefacePicker::allTypefaces() const
{
    // Installed families minus those the suggested list names. The exclusion uses that list
    // unfiltered, so a face the search hides from Suggested stays out of All as well. The font
    // database is asked again on each call, and so on each keystroke.
    return Typeface::filtered(Typeface::remainingFamilies(Typeface::installedFamilies(), suggestedTypefaces()),
                              search());
}

QString TypefacePicker::search() const
{
    return m_search->text();
}

void TypefacePicker::setSearch(const QString &text)
{
    m_search->setText(text);
}

void TypefacePicker::choose(const QString &fontName)
{
    Settings::shared().setString(SettingsKeys::fontName, fontName);
}

void TypefacePicker::limitHeight(int height)
{
    // rest is the panel's height without the list area, read from the layout at panelWidth. With
    // rest 400 and height 600 the list gets 200; with height 450 it stops at listMinimumHeight,
    // which is 132.
    const int rest = layout()->totalHeightForWidth(panelWidth) - m_listArea->minimumHeight();
    const int list = std::clamp(height - rest, int(listMinimumHeight), int(listHeight));
    // An unchanged height returns early, so no relayout happens.
    if (list == m_listArea->minimumHeight())
        return;
    m_listArea->setFixedHeight(list);
    m_list->setFixedHeight(list);
}

void TypefacePicker::rebuildList()
{
    const QString current = currentFontName();
    const QList<Typeface> suggested = filteredSuggested();
    const QList<Typeface> all = allTypefaces();
    // clear drops every row, headers included, and the sections are appended again in full.
    m_model->clear();
    auto addSection = [this, &current](const QString &title, const QList<Typeface> &faces) {
        // A section with no faces gets no header either, so a search that matches only installed
        // families shows just "All typefaces".
        if (faces.isEmpty())
            return;
        auto *header = new QStandardItem(title);
        header->setData(HeaderKind, KindRole);
        header->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(header);
        for (const Typeface &face : faces) {
            auto *item = new QStandardItem(face.display);
            item->setData(RowKind, KindRole);
            item->setData(face.fontName, FontNameRole);
            item->setData(face.tag, TagRole);
            // Compared by fontName; the delegate draws the tint and checkmark for Qt::Checked.
            item->setData(face.fontName == current ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            item->setFlags(Qt::ItemIsEnabled);
            item->setToolTip(face.display);
            m_model->appendRow(item);
        }
    };
    addSection(QStringLiteral("Suggested"), suggested);
    addSection(QStringLiteral("All typefaces"), all);
    // Only when both sections are empty does the no-match text replace the list in the shared
    // area.
    const bool nothing = suggested.isEmpty() && all.isEmpty();
    m_list->setVisible(!nothing);
    m_noMatchHolder->setVisible(nothing);
    // The text is set on every rebuild, shown or not, so it quotes the latest search.
    m_noMatch->setText(QStringLiteral("No typefaces match “%1”").arg(search()));
}

void TypefacePicker::updatePreview()
{
    const QString name = currentFontName();
    m_sample->setFont(Typeface::font(name, 18));
    // The display name in capitals, a middle dot, then the stored size through
    // DisplayNumber::whole followed by "PT".
    m_caption->setText(Typeface::displayName(name).toUpper() + QStringLiteral(" · ")
                       + DisplayNumber::whole(Settings::shared().real(RealSettings::fontSize))
                       + QStringLiteral(" PT"));
}

void TypefacePicker::updateSize()
{
    const double size = Settings::shared().real(RealSettings::fontSize);
    m_updatingSlider = true;
    // A stored size outside 11 to 28 puts the slider at the nearer end (40 gives 28), and a
    // non-finite size puts it at the default. The label still shows the stored size itself.
    m_slider->setValue(std::isfinite(size) ? int(std::clamp(size, 11.0, 28.0)) : int(SettingsDefaults::fontSize));
    m_updatingSlider = false;
    m_sizeLabel->setText(DisplayNumber::whole(size) + QStringLiteral(" pt"));
}

void TypefacePicker::changeEvent(QEvent *event)
{
    // Only palette changes, or the constructor's null event, reach the colour setup; every other
    // change goes straight to QWidget.
    if (event && event->type() != QEvent::PaletteChange)
        return QWidget::changeEvent(event);
    // Secondary texts and symbols follow the palette of the light or dark scheme.
    const QPalette pal = palette();
    QPalette secondaryPalette = pal;
    secondaryPalette.setColor(QPalette::WindowText, secondaryColour(pal));
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("secondaryText")))
        label->setPalette(secondaryPalette);
    m_caption->setPalette(secondaryPalette);
    // The size label keeps the primary palette, unlike the secondary texts around it.
    m_sizeLabel->setPalette(pal);
    m_noMatch->setPalette(secondaryPalette);
    QFont captionFont = m_caption->font();
    // The same rule as TypefaceDelegate::captionFont, taken from the panel's font rather than the
    // caption's own, so repeated palette changes do not shrink the caption step by step.
    captionFont.setPointSizeF(std::max(8.0, font().pointSizeF() - 2));
    m_caption->setFont(captionFont);
    m_searchIcon->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), secondaryColour(pal), 12).pixmap(14, 14));
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), secondaryColour(pal), 12));
    QPalette tinted = pal;
    tinted.setColor(QPalette::ButtonText, tintColour(pal));
    m_done->setPalette(tinted);
    if (event)
        QWidget::changeEvent(event);
}

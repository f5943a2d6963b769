/*
 * Builds the Settings form and keeps it in step with the stored settings in both directions. A
 * control's signal writes its key through Settings::shared(), and the observer registered for that
 * key calls the matching update method, which reads the stored value back into the control. Update
 * methods that set a control whose signal would write again raise m_updating around the set, so
 * filling the form stores nothing. Labels made through secondaryLabel are collected in m_secondary
 * and get the muted palette and caption font in applyColours, which runs again on every palette
 * change.
 */
#include "app/settings/SettingsView.h"

#include "app/settings/AppearanceMode.h"
#include "app/settings/ListPopupStyle.h"
#include "app/settings/SectionPanel.h"
#include "app/settings/SettingSwitch.h"
#include "app/settings/ThemeSegment.h"
#include "text/DisplayNumber.h"
#include "app/common/ElidingComboBox.h"
#include "app/common/ElidingLabel.h"
#include "app/common/MonospacedDigitsLabel.h"
#include "app/common/ThinScrollBarStyle.h"
#include "notes/sync/NotesFolderChange.h"
#include "platform/Compositor.h"
#include "platform/DesktopOpener.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/widgets/StandardPushButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QPushButton>
#include <QStyleFactory>
#include <QApplication>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

const QString SettingsView::documentsRefusedText =
    QStringLiteral("Vellomar could not use your Documents folder, so your notes are in its data folder. "
                   "Choose Change… to pick another one.");
const QString SettingsView::intelligenceText = QStringLiteral("Suggestions need a Mac with Apple silicon.");
const QString SettingsView::noBlurText = QStringLiteral("Needs a desktop that blurs behind windows.");

namespace {
constexpr int sliderSteps = 1000; // the translucency slider moves without visible steps
} // namespace

SettingsView::SettingsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedWidth(formWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);

    // Adds a bold heading and a SectionPanel to the column and returns the panel's row layout for
    // the caller to fill. The heading gets 12 px of top margin except for the first section, added
    // while the column is still empty.
    auto addSection = [this, column](const QString &title) {
        auto *heading = new QLabel(title, this);
        QFont f = heading->font();
        f.setWeight(QFont::DemiBold);
        heading->setFont(f);
        heading->setContentsMargins(4, column->count() ? 12 : 0, 0, 2);
        m_sectionTitles << heading;
        column->addWidget(heading);
        auto *panel = new SectionPanel(this);
        auto *rows = new QVBoxLayout(panel);
        rows->setContentsMargins(12, 10, 12, 10);
        rows->setSpacing(10);
        column->addWidget(panel);
        return rows;
    };
    // The label must exist before the constructor's applyColours call, or it keeps the plain
    // colour until the next palette change.
    auto secondaryLabel = [this](const QString &text, QWidget *parent) {
        auto *label = new QLabel(text, parent);
        m_secondary << label;
        return label;
    };

    // Appearance.
    QVBoxLayout *appearance = addSection(QStringLiteral("Appearance"));
    auto *themeRow = new QHBoxLayout;
    themeRow->addWidget(new QLabel(QStringLiteral("Theme"), this));
    themeRow->addStretch(1);
    m_theme = new QButtonGroup(this);
    m_theme->setExclusive(false); // an unknown stored text selects no segment
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (const AppearanceMode mode : AppearanceMode::allCases()) {
        auto *segment = new ThemeSegment(mode.title(), this);
        segment->setProperty("rawValue", mode.rawValue());
        m_theme->addButton(segment);
        segments->addWidget(segment);
        // A checkable button toggles itself on click, and in a non-exclusive group a segment
        // chosen earlier would stay checked as well; updateTheme then sets every check from the
        // stored text.
        connect(segment, &QPushButton::clicked, this, [this, raw = mode.rawValue()] {
            Settings::shared().setString(SettingsKeys::appearanceMode, raw);
            updateTheme(); // a click on the selected segment must leave it selected
        });
    }
    themeRow->addLayout(segments);
    appearance->addLayout(themeRow);

    auto *translucency = new QVBoxLayout;
    translucency->setSpacing(6);
    auto *translucencyRow = new QHBoxLayout;
    m_translucencyTitle = new QLabel(QStringLiteral("Translucency"), this);
    translucencyRow->addWidget(m_translucencyTitle);
    translucencyRow->addStretch(1);
    m_translucencyValue = new MonospacedDigitsLabel(this);
    m_secondary << m_translucencyValue;
    translucencyRow->addWidget(m_translucencyValue);
    translucency->addLayout(translucencyRow);
    m_translucency = new QSlider(Qt::Horizontal, this);
    m_translucency->setRange(0, sliderSteps);
    m_translucency->setAccessibleName(QStringLiteral("Translucency"));
    // Maps the slider position to a fraction, e.g. 250 → 0.25, and is ignored while m_updating is
    // set.
    connect(m_translucency, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating)
            Settings::shared().setReal(SettingsKeys::glassTransparency, double(value) / sliderSteps);
    });
    translucency->addWidget(m_translucency);
    m_translucencyCaption = secondaryLabel(noBlurText, this);
    m_translucencyCaption->setWordWrap(true);
    m_translucencyCaption->setProperty("caption", true);
    translucency->addWidget(m_translucencyCaption);
    appearance->addLayout(translucency);

    // Typography.
    QVBoxLayout *typography = addSection(QStringLiteral("Typography"));
    auto *typefaceRow = new QHBoxLayout;
    typefaceRow->addWidget(new QLabel(QStringLiteral("Typeface"), this));
    typefaceRow->addStretch(1);
    // Sized by characters, not by the longest installed family's name, so
    // the form is the same on every machine; the open list is wider.
    m_typeface = new ElidingComboBox(typefaceBoxCharacters, this);
    m_typeface->setAccessibleName(QStringLiteral("Typeface"));
    m_typeface->setMaxVisibleItems(typefaceMenuRows);
    // A fresh instance of the application's current style, wrapped by ListPopupStyle. setStyle
    // does not take ownership, so the style is parented to the combo box and deleted with it.
    auto *popupStyle = new ListPopupStyle(QStyleFactory::create(QApplication::style()->name()));
    popupStyle->setParent(m_typeface);
    m_typeface->setStyle(popupStyle);
    ThinScrollBarStyle::apply(m_typeface->view());
    // activated fires only on a user's choice, not on the clear and refill in updateTypefaces.
    // Headers and separators carry no item data, so choosing one stores nothing.
    connect(m_typeface, &QComboBox::activated, this, [this](int index) {
        const QVariant name = m_typeface->itemData(index);
        if (name.isValid())
            Settings::shared().setString(SettingsKeys::fontName, name.toString());
    });
    typefaceRow->addWidget(m_typeface);
    typography->addLayout(typefaceRow);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Text size"), this));
    sizeRow->addStretch(1);
    m_textSizeValue = new MonospacedDigitsLabel(this);
    m_secondary << m_textSizeValue;
    sizeRow->addWidget(m_textSizeValue);
    // Two 20 × 12 arrow buttons stacked with no gap act as a stepper; each click moves the size by
    // one point through stepTextSize.
    auto *stepper = new QVBoxLayout;
    stepper->setSpacing(0);
    m_stepUp = new QToolButton(this);
    m_stepUp->setArrowType(Qt::UpArrow);
    m_stepUp->setAccessibleName(QStringLiteral("Increase text size"));
    m_stepUp->setFixedSize(20, 12);
    m_stepDown = new QToolButton(this);
    m_stepDown->setArrowType(Qt::DownArrow);
    m_stepDown->setAccessibleName(QStringLiteral("Decrease text size"));
    m_stepDown->setFixedSize(20, 12);
    connect(m_stepUp, &QToolButton::clicked, this, [this] { stepTextSize(+1); });
    connect(m_stepDown, &QToolButton::clicked, this, [this] { stepTextSize(-1); });
    stepper->addWidget(m_stepUp);
    stepper->addWidget(m_stepDown);
    sizeRow->addLayout(stepper);
    typography->addLayout(sizeRow);

    auto *markdownRow = new QHBoxLayout;
    auto *markdownText = new QVBoxLayout;
    markdownText->setSpacing(2);
    markdownText->addWidget(new QLabel(QStringLiteral("Render Markdown as you write"), this));
    QLabel *caption =
        secondaryLabel(QStringLiteral("Headings, bold, lists, and links style in place — files stay plain Markdown"), this);
    caption->setWordWrap(true);
    caption->setProperty("caption", true);
    markdownText->addWidget(caption);
    markdownRow->addLayout(markdownText, 1);
    m_markdown = new SettingSwitch(this);
    m_markdown->setAccessibleName(QStringLiteral("Render Markdown as you write"));
    connect(m_markdown, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            Settings::shared().setBoolean(SettingsKeys::markdownRendering, on);
    });
    markdownRow->addWidget(m_markdown, 0, Qt::AlignVCenter);
    typography->addLayout(markdownRow);

    // Notes.
    QVBoxLayout *notes = addSection(QStringLiteral("Notes"));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Folder"), this));
    folderRow->addSpacing(12);
    m_folder = new ElidingLabel(Qt::ElideMiddle, this);
    m_folder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_secondary << m_folder;
    folderRow->addWidget(m_folder, 1);
    notes->addLayout(folderRow);
    auto *buttons = new QHBoxLayout;
    m_showInFinder = new StandardPushButton(QStringLiteral("Open Folder"), this);
    m_change = new StandardPushButton(QStringLiteral("Change…"), this);
    connect(m_showInFinder, &QPushButton::clicked, this, &SettingsView::showNotesFolderInFinder);
    connect(m_change, &QPushButton::clicked, this, [] { NotesFolderChange::changeNotesFolder(); });
    buttons->addWidget(m_showInFinder);
    buttons->addStretch(1);
    buttons->addWidget(m_change);
    notes->addLayout(buttons);
    m_documentsRefused = secondaryLabel(documentsRefusedText, this);
    m_documentsRefused->setWordWrap(true);
    m_documentsRefused->setProperty("caption", true);
    notes->addWidget(m_documentsRefused);

    // Intelligence: this build has no suggestion capability.
    QVBoxLayout *intelligence = addSection(QStringLiteral("Intelligence"));
    m_intelligence = secondaryLabel(intelligenceText, this);
    m_intelligence->setWordWrap(true);
    intelligence->addWidget(m_intelligence);
    column->addStretch(1);

    // A change to one key refreshes only the controls that show it.
    Settings &s = Settings::shared();
    s.observe(SettingsKeys::appearanceMode, this, [this] { updateTheme(); });
    s.observe(SettingsKeys::glassTransparency, this, [this] { updateTranslucency(); });
    s.observe(SettingsKeys::fontName, this, [this] { updateTypefaces(); });
    s.observe(SettingsKeys::fontSize, this, [this] { updateTextSize(); });
    s.observe(SettingsKeys::markdownRendering, this, [this] { updateMarkdown(); });
    s.observe(SettingsKeys::notesFolderPath, this, [this] { updateFolder(); });
    s.observe(SettingsKeys::notesFolderDocumentsRefused, this, [this] { updateDocumentsRefused(); });
    // The desktop's blur may start or stop while the window is open.
    connect(&Compositor::current(), &Compositor::changed, this, &SettingsView::updateTranslucencyAvailability);

    // Colours come first, then each control is filled from the stored values. None of these fills
    // writes a setting: the theme segments listen to clicked rather than toggled, the combo box to
    // activated, and the slider and switch are guarded by m_updating.
    applyColours();
    updateTheme();
    updateTranslucency();
    updateTranslucencyAvailability();
    updateTypefaces();
    updateTextSize();
    updateMarkdown();
    updateFolder();
    updateDocumentsRefused();
}

QList<QAbstractButton *> SettingsView::themeSegments() const
{
    return m_theme->buttons();
}

QList<Typeface> SettingsView::suggestedTypefaces() const
{
    // Typeface::withCurrent builds the list from the stored font name, falling back to
    // SettingsDefaults::fontName when none is stored.
    return Typeface::withCurrent(Settings::shared().string(SettingsKeys::fontName, SettingsDefaults::fontName),
                                 QString());
}

QStringList SettingsView::allTypefaces() const
{
    QStringList names;
    for (const Typeface &face : Typeface::remainingFamilies(Typeface::installedFamilies(), suggestedTypefaces()))
        names << face.fontName;
    return names;
}

void SettingsView::showNotesFolderInFinder()
{
    const QString path = Settings::shared().string(SettingsKeys::notesFolderPath);
    // Nothing is revealed when no folder is stored.
    if (!path.isEmpty())
        DesktopOpener::revealFiles({path});
}

QString SettingsView::abbreviatedWithTilde(const QString &path, const QString &home)
{
    // Trailing slashes are trimmed from home, but a lone "/" is kept: "/home/a//" becomes
    // "/home/a". An empty or root home returns path untouched.
    QString h = home;
    while (h.size() > 1 && h.endsWith(QLatin1Char('/')))
        h.chop(1);
    if (h.isEmpty() || h == QLatin1String("/"))
        return path;
    if (path == h || path == h + QLatin1Char('/'))
        return QStringLiteral("~");
    // Requiring the slash after home keeps "/home/ab/x" from matching home "/home/a". With home
    // "/home/a" and path "/home/a/x/y", mid(7) keeps "/x/y", giving "~/x/y".
    if (path.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(h.size());
    return path;
}

void SettingsView::updateTheme()
{
    // Each segment whose rawValue differs is unchecked, so an unknown stored text leaves none
    // checked.
    const QString raw = Settings::shared().string(SettingsKeys::appearanceMode, SettingsDefaults::appearanceMode);
    for (QAbstractButton *segment : m_theme->buttons())
        segment->setChecked(segment->property("rawValue").toString() == raw);
}

void SettingsView::updateTranslucency()
{
    // Stored values outside 0 to 1 are clamped for the slider, and a non-finite one puts it at 0;
    // the label shows the stored value through DisplayNumber::wholePercent. For 0.4567 the slider
    // goes to lround(456.7) = 457.
    const double value = Settings::shared().real(RealSettings::glassTransparency);
    m_translucencyValue->setText(DisplayNumber::wholePercent(value) + QLatin1Char('%'));
    // Raised so that valueChanged from setValue does not write the clamped or rounded position
    // back over the stored value.
    m_updating = true;
    m_translucency->setValue(std::isfinite(value) ? int(std::lround(std::clamp(value, 0.0, 1.0) * sliderSteps)) : 0);
    m_updating = false;
}

void SettingsView::updateTranslucencyAvailability()
{
    // The whole row reads as off, and the caption under it says why.
    const bool available = Compositor::current().blursBehindWindows();
    // Title, value and slider are disabled together. The caption is shown only when blur is
    // missing and is never disabled, so it is not faded.
    for (QWidget *part : std::initializer_list<QWidget *>{m_translucencyTitle, m_translucencyValue, m_translucency})
        part->setEnabled(available);
    m_translucencyCaption->setVisible(!available);
}

void SettingsView::updateTypefaces()
{
    const QString current = Settings::shared().string(SettingsKeys::fontName, SettingsDefaults::fontName);
    // The list is rebuilt from scratch because the suggested entries depend on the current font.
    // clear() and addItem do not emit activated, so no setting is written.
    m_typeface->clear();
    auto *model = qobject_cast<QStandardItemModel *>(m_typeface->model());
    // Adds a bold, unselectable heading, preceded by a separator unless it is the first item. The
    // styling needs a QStandardItemModel; with another model the heading stays plain, but because
    // it has no item data, choosing it still stores nothing.
    auto addHeader = [this, model](const QString &title) {
        if (m_typeface->count() > 0)
            m_typeface->insertSeparator(m_typeface->count());
        m_typeface->addItem(title);
        if (model) {
            QStandardItem *item = model->item(m_typeface->count() - 1);
            item->setFlags(Qt::NoItemFlags);
            QFont f = item->font();
            f.setWeight(QFont::DemiBold);
            item->setFont(f);
        }
    };
    int currentIndex = -1;
    addHeader(QStringLiteral("Suggested"));
    for (const Typeface &face : suggestedTypefaces()) {
        m_typeface->addItem(face.display, face.fontName);
        if (face.fontName == current && currentIndex < 0)
            currentIndex = m_typeface->count() - 1;
    }
    const QStringList others = allTypefaces();
    if (!others.isEmpty()) {
        addHeader(QStringLiteral("All typefaces"));
        for (const QString &name : others)
            m_typeface->addItem(name, name);
    }
    // When the stored font is not among the suggested entries, currentIndex stays -1 and the
    // closed box shows nothing.
    m_typeface->setCurrentIndex(currentIndex);
}

void SettingsView::updateTextSize()
{
    const double size = Settings::shared().real(RealSettings::fontSize);
    m_textSizeValue->setText(DisplayNumber::whole(size) + QStringLiteral(" pt"));
    // The tests are negated so that a non-finite size disables neither button; a click then starts
    // from the default in stepTextSize. Both limits match the clamp there, so at 28 only the down
    // arrow works.
    m_stepUp->setEnabled(!(size >= 28));
    m_stepDown->setEnabled(!(size <= 11));
}

void SettingsView::stepTextSize(int direction)
{
    double size = Settings::shared().real(RealSettings::fontSize);
    if (!std::isfinite(size))
        size = SettingsDefaults::fontSize;
    // One point per click, kept within 11 to 28: from 27.5 a step up gives 28, not 28.5; from a
    // non-finite size it starts at SettingsDefaults::fontSize.
    size = std::clamp(size + direction, 11.0, 28.0);
    Settings::shared().setReal(SettingsKeys::fontSize, size);
}

void SettingsView::updateMarkdown()
{
    // Raised so that toggled from setChecked does not write the value back.
    m_updating = true;
    m_markdown->setChecked(Settings::shared().boolean(SettingsKeys::markdownRendering, SettingsDefaults::markdownRendering));
    m_updating = false;
}

void SettingsView::updateFolder()
{
    const QString path = Settings::shared().string(SettingsKeys::notesFolderPath);
    // Shown shortened with "~"; the tooltip keeps the full path.
    m_folder->setText(abbreviatedWithTilde(path, Paths::homeFolder()));
    // A tooltip is read as markup when it looks like markup: such a path
    // is handed over escaped, so it still reads as it stands.
    m_folder->setToolTip(Qt::mightBeRichText(path) ? Qt::convertFromPlainText(path) : path);
}

void SettingsView::updateDocumentsRefused()
{
    m_documentsRefused->setVisible(Settings::shared().boolean(SettingsKeys::notesFolderDocumentsRefused,
                                                              SettingsDefaults::notesFolderDocumentsRefused));
}

void SettingsView::applyColours()
{
    // Copies the view's palette and swaps only the text colour, so secondary labels keep every
    // other role of the current scheme.
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    // A disabled value fades like any disabled text.
    secondary.setColor(QPalette::Disabled, QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    for (QLabel *label : m_secondary) {
        label->setPalette(secondary);
        if (label->property("caption").toBool()) {
            // Starts from the view's font, not the label's, so running this again on each palette
            // change does not shrink captions further. A 13 pt font gives 11.5 pt; 9 pt gives 8,
            // the floor.
            QFont f = font();
            f.setPointSizeF(std::max(8.0, f.pointSizeF() - 1.5));
            label->setFont(f);
        }
    }
}

void SettingsView::changeEvent(QEvent *event)
{
    // The labels given their own palette in applyColours are rebuilt from the new palette here, so
    // the secondary text follows a change of scheme.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void SettingsView::showEvent(QShowEvent *event)
{
    // Checked again on each show as well as on Compositor::changed, so the row reflects the
    // desktop's blur state at the moment the form appears.
    updateTranslucencyAvailability();
    QWidget::showEvent(event);
}

void SettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

#include "app/footer/FooterView.h"

#include "app/footer/PickerPopup.h"
#include "text/DisplayNumber.h"
#include "app/common/ElidingLabel.h"
#include "app/common/MonospacedDigitsLabel.h"
#include "text/TextCounts.h"
#include "app/picker/Typeface.h"
#include "app/picker/TypefacePicker.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "suggestions/SuggestionHint.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

FooterView::FooterView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(20);

    // The counts change with every keystroke: equal-width digits keep the
    // word count from jumping as the character count changes.
    m_characters = new MonospacedDigitsLabel(this);
    m_words = new MonospacedDigitsLabel(this);
    // The hint gives way first when the row is short of room, shortened at
    // the end, so that the counts and the typeface button stay whole.
    m_hint = new ElidingLabel(Qt::ElideRight, this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setVisible(false);
    m_hintOpacity = new QGraphicsOpacityEffect(m_hint);
    m_hintOpacity->setOpacity(0.0);
    m_hint->setGraphicsEffect(m_hintOpacity);
    m_hintFade = new QPropertyAnimation(m_hintOpacity, "opacity", this);
    m_hintFade->setDuration(hintFadeMs);
    connect(m_hintFade, &QPropertyAnimation::finished, this, [this] {
        if (!SuggestionHint::shared().text())
            m_hint->setVisible(false);
    });
    m_typefaceButton = new QPushButton(this);
    m_typefaceButton->setFlat(true);
    m_typefaceButton->setCursor(Qt::PointingHandCursor);
    m_typefaceButton->setFocusPolicy(Qt::TabFocus);
    m_typefaceButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    connect(m_typefaceButton, &QPushButton::clicked, this, [this] { setShowPicker(!showPicker()); });

    row->addWidget(m_characters);
    row->addWidget(m_words);
    row->addStretch(1);
    row->addWidget(m_hint);
    row->addStretch(1);
    row->addWidget(m_typefaceButton);

    // The platform's caption size for the whole row.
    QFont caption = font();
    caption.setPointSizeF(std::max(8.0, caption.pointSizeF() - 1));
    for (QWidget *w : std::initializer_list<QWidget *>{m_characters, m_words, m_hint, m_typefaceButton})
        w->setFont(caption);

    m_counts = new DocumentCounts(this);
    connect(m_counts, &DocumentCounts::countsChanged, this, &FooterView::countsChanged);
    m_throttle = new QTimer(this);
    m_throttle->setSingleShot(true);
    m_throttle->setInterval(countIntervalMs);
    connect(m_throttle, &QTimer::timeout, this, [this] {
        if (m_countPending) {
            showCounts();
            m_throttle->start();
        }
    });

    connect(&SuggestionHint::shared(), &SuggestionHint::textChanged, this, &FooterView::updateHint);
    Settings::shared().observe(SettingsKeys::fontName, this, [this] { updateTypefaceButton(); });
    Settings::shared().observe(SettingsKeys::fontSize, this, [this] { updateTypefaceButton(); });

    applyColours();
    showCounts();
    updateHint();
    updateTypefaceButton();
}

void FooterView::followDocument(QTextDocument *document)
{
    m_counts->follow(document);
}

void FooterView::setText(const QString &text)
{
    m_counts->setText(text);
}

void FooterView::countsChanged()
{
    // Counts that wait for a worker are shown when they are whole.
    if (!m_counts->isComplete())
        return;
    if (m_throttle->isActive()) {
        m_countPending = true; // shown when the current interval ends
        return;
    }
    showCounts();
    m_throttle->start();
}

void FooterView::showCounts()
{
    m_countPending = false;
    if (!m_counts->isComplete())
        return;
    const DocumentCounts::Counts counts = m_counts->total();
    m_characters->setText(TextCounts::charactersLabel(counts.characters));
    m_words->setText(TextCounts::wordsLabel(counts.words));
    fitCountLabel(m_characters);
    fitCountLabel(m_words);
}

void FooterView::fitCountLabel(QLabel *label)
{
    // A label of a fixed size changes no layout when its text changes (Qt
    // skips the relayout for widgets whose minimum and maximum sizes are
    // equal). Its digits take equal widths, so the size changes only with
    // the number of digits: the footer is laid out again then, not on
    // every shown count, which took ~5% of a keystroke's time.
    const QSize size = label->sizeHint();
    if (label->minimumSize() != size || label->maximumSize() != size)
        label->setFixedSize(size);
}

void FooterView::updateHint()
{
    // The message fades in; when it clears it fades out, then leaves the row.
    const std::optional<QString> message = SuggestionHint::shared().text();
    m_hintFade->stop();
    if (message) {
        m_hint->setText(*message);
        m_hint->setVisible(true);
        m_hintFade->setStartValue(m_hintOpacity->opacity());
        m_hintFade->setEndValue(1.0);
    } else {
        if (m_hint->isHidden())
            return;
        m_hintFade->setStartValue(m_hintOpacity->opacity());
        m_hintFade->setEndValue(0.0);
    }
    m_hintFade->start();
}

QString FooterView::typefaceLabel(const QString &fontName, double fontSize)
{
    return Typeface::displayName(fontName) + QStringLiteral(" · ") + DisplayNumber::whole(fontSize)
        + QStringLiteral(" pt");
}

void FooterView::updateTypefaceButton()
{
    const Settings &s = Settings::shared();
    m_typefaceButton->setText(typefaceLabel(s.string(SettingsKeys::fontName, SettingsDefaults::fontName),
                                            s.real(RealSettings::fontSize)));
}

bool FooterView::showPicker() const
{
    return m_popup && m_popup->isVisible();
}

TypefacePicker *FooterView::picker() const
{
    return m_popup ? m_popup->picker() : nullptr;
}

void FooterView::setShowPicker(bool show)
{
    if (show == showPicker())
        return;
    if (!show) {
        m_popup->close();
        return;
    }
    auto *popup = new PickerPopup(this);
    m_popup = popup;
    popup->adjustSize();
    popup->placeAbove(QRect(m_typefaceButton->mapToGlobal(QPoint(0, 0)), m_typefaceButton->size()));
    popup->show();
}

void FooterView::applyColours()
{
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    secondary.setColor(QPalette::ButtonText, palette().color(QPalette::PlaceholderText));
    for (QWidget *w : std::initializer_list<QWidget *>{m_characters, m_words, m_hint, m_typefaceButton})
        w->setPalette(secondary);
}

void FooterView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitCountLabel(m_characters);
        fitCountLabel(m_words);
    }
    QWidget::changeEvent(event);
}

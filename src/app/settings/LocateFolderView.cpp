/*
 * Shows the missing-folder view with three ways out, each going through FileStorageService: locate
 * another folder, use the default one, or try the missing path again. Locate and the default emit
 * resolved once the service is told, whatever state it reports; Try Again emits only when the
 * folder then reads as OK. Colours and style sheets based on the accent come from applyColours,
 * which runs again on each palette change.
 */
#include "app/settings/LocateFolderView.h"

#include "app/settings/FolderSymbol.h"
#include "notes/sync/NotesFolderChange.h"
#include "platform/widgets/StandardPushButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Type sizes relative to the body text, as the desktop's title-2 (17) and
// callout (12) styles stand to its 13-point body.
qreal scaled(const QFont &base, qreal pointsAtBody13)
{
    // A 13-point body gives exactly 17 and 12; a 15-point body gives about 19.6 for the heading.
    return base.pointSizeF() * pointsAtBody13 / 13.0;
}
} // namespace

LocateFolderView::LocateFolderView(const QString &missing, FileStorageService &storage, QWidget *parent)
    : QWidget(parent)
    , m_missing(missing)
    , m_storage(storage)
{
    // The stack is centred in whatever space the window gives the view.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);

    auto *stack = new QVBoxLayout;
    stack->setSpacing(16);
    stack->setAlignment(Qt::AlignHCenter);

    m_symbol = new FolderSymbol(this);
    stack->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_heading = new QLabel(QStringLiteral("Your notes folder is missing"), this);
    QFont headingFont = font();
    headingFont.setPointSizeF(scaled(font(), 17));
    headingFont.setWeight(QFont::DemiBold);
    m_heading->setFont(headingFont);
    m_heading->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_heading, 0, Qt::AlignHCenter);

    m_explanation = new QLabel(QStringLiteral("Vellomar cannot find ") + missing
                                   + QStringLiteral(". If it is on a drive, connect it. If you renamed or moved it, "
                                                    "locate it."),
                               this);
    QFont calloutFont = font();
    calloutFont.setPointSizeF(scaled(font(), 12));
    m_explanation->setFont(calloutFont);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignCenter);
    // Plain text, so the folder path is shown as given and never read as rich text.
    m_explanation->setTextFormat(Qt::PlainText);
    // At most 380 wide: a fixed width lets the wrapped text take the height
    // it needs.
    const int oneLine = QFontMetrics(calloutFont).horizontalAdvance(m_explanation->text()) + 8;
    // The one-line width plus 8 when that fits within 380: a short text stays on one line, and a
    // longer one wraps at 380.
    m_explanation->setFixedWidth(qMin(380, oneLine));
    stack->addWidget(m_explanation, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->setAlignment(Qt::AlignHCenter);
    m_locate = new QPushButton(QStringLiteral("Locate\u2026"), this);
    m_locate->setDefault(true);
    m_useDefault = new StandardPushButton(QStringLiteral("Use the Default Folder"), this);
    row->addWidget(m_locate);
    row->addWidget(m_useDefault);
    stack->addLayout(row);

    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), this);
    m_tryAgain->setFlat(true);
    m_tryAgain->setCursor(Qt::PointingHandCursor);
    stack->addWidget(m_tryAgain, 0, Qt::AlignHCenter);

    outer->addLayout(stack);
    outer->addStretch(1);

    connect(m_locate, &QPushButton::clicked, this, &LocateFolderView::locate);
    connect(m_useDefault, &QPushButton::clicked, this, &LocateFolderView::useDefaultFolder);
    connect(m_tryAgain, &QPushButton::clicked, this, &LocateFolderView::tryAgain);
    // applyColours needs m_explanation, m_locate and m_tryAgain, and all of them exist by this
    // point.
    applyColours();
}

void LocateFolderView::applyColours()
{
    const QPalette pal = palette();
    const QColor accent = pal.color(QPalette::Highlight);
    const QColor onAccent = pal.color(QPalette::HighlightedText);
    QColor secondary = pal.color(QPalette::WindowText);
    secondary.setAlphaF(0.6);

    // Secondary text is the window text at 60% opacity; the same colour goes into Try Again's
    // style sheet below with HexArgb, since QColor::name's default form drops the alpha.
    QPalette explanation = m_explanation->palette();
    explanation.setColor(QPalette::WindowText, secondary);
    m_explanation->setPalette(explanation);

    // The prominent button: filled with the accent colour.
    m_locate->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                           " border-radius: 6px; padding: 5px 14px; }"
                                           "QPushButton:pressed { background-color: %3; }")
                                .arg(accent.name(), onAccent.name(), accent.darker(120).name()));
    // Plain: no border, no background, secondary text.
    m_tryAgain->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                             " padding: 2px 6px; }")
                                  .arg(secondary.name(QColor::HexArgb)));
}

void LocateFolderView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The check on m_tryAgain keeps applyColours from running before the widgets it styles exist.
    if (event->type() == QEvent::PaletteChange && m_tryAgain)
        applyColours();
}

void LocateFolderView::locate()
{
    const std::optional<QString> folder =
        NotesFolderChange::chooseFolder(QStringLiteral("Locate Notes Folder"), QStringLiteral("Locate your Vellomar notes folder."),
                                        QStringLiteral("Use This Folder"), m_storage);
    // With no folder chosen nothing changes, and resolved is not emitted.
    if (!folder)
        return;
    m_storage.setNotesFolder(*folder);
    emit resolved(); // whatever state the service now reports
}

void LocateFolderView::useDefaultFolder()
{
    m_storage.useDefaultFolder();
    emit resolved();
}

void LocateFolderView::tryAgain()
{
    // Sets the missing path again, then reads folderState; while the folder is not OK, no signal
    // goes out and the view stays.
    m_storage.setNotesFolder(m_missing);
    if (m_storage.folderState().isOk())
        emit resolved();
}

#include "app/shell/GlassPill.h"

#include "app/common/PressScaleButton.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

GlassPill::GlassPill(NotesManager *notesManager, QWidget *parent)
    : QWidget(parent)
    , m_notesManager(notesManager)
{
    setObjectName(QStringLiteral("glassPill"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(18);

    m_newNote = new PressScaleButton(this);
    m_newNote->setSymbol(QStringLiteral("plus"));
    m_newNote->setToolTip(QStringLiteral("New note"));
    m_newNote->setAccessibleName(QStringLiteral("New note"));
    connect(m_newNote, &QAbstractButton::clicked, this, [this] {
        if (m_notesManager) {
            m_notesManager->createNote();
            emit noteCreated();
        }
    });
    row->addWidget(m_newNote);

    m_theme = new PressScaleButton(this);
    connect(m_theme, &QAbstractButton::clicked, this, &GlassPill::toggleTheme);
    row->addWidget(m_theme);
    // The optional third place stays empty: this build has no suggestion
    // capability to show there.

    updateThemeButton();
    Settings::shared().observe(SettingsKeys::appearanceMode, this, [this] { updateThemeButton(); });
}

void GlassPill::toggleTheme()
{
    Settings &settings = Settings::shared();
    const QString current = settings.string(SettingsKeys::appearanceMode, SettingsDefaults::appearanceMode);
    settings.setString(SettingsKeys::appearanceMode,
                       current == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
}

void GlassPill::updateThemeButton()
{
    const bool dark = Settings::shared().string(SettingsKeys::appearanceMode, SettingsDefaults::appearanceMode)
        == QLatin1String("dark");
    m_theme->setSymbol(dark ? QStringLiteral("moon.fill") : QStringLiteral("sun.max.fill"));
    m_theme->setToolTip(dark ? QStringLiteral("Switch to light mode") : QStringLiteral("Switch to dark mode"));
    m_theme->setAccessibleName(dark ? QStringLiteral("Switch to light theme") : QStringLiteral("Switch to dark theme"));
}

void GlassPill::paintEvent(QPaintEvent *)
{
    // A capsule of frosted glass. Nothing blurs the editor's text behind
    // it (a compositor's blur only reaches what lies behind the window), so
    // the fill of the window colour is nearly opaque: the text shows only as
    // a faint hint and never runs into the symbols. A light rim outlines it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.94);
    p.fillPath(capsule, fill);
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.12);
    p.setPen(QPen(rim, 1));
    p.drawPath(capsule);
}

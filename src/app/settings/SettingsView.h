#pragma once

#include "app/picker/Typeface.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

// The content of the Settings window: a form 420 wide with the sections
// "Appearance", "Typography", "Notes" and "Intelligence". Every control
// writes its setting at once, and every control follows its setting
// whoever writes it (another window, the footer's picker, the notes
// library), so all windows agree.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int formWidth = 420;
    // The closed typeface menu's width in characters: room for the five
    // suggested names and most family names; a longer one is shortened
    // with "…" there and reads whole in the open menu.
    static constexpr int typefaceBoxCharacters = 22;
    // The typeface menu shows at most this many rows and scrolls the rest.
    static constexpr int typefaceMenuRows = 12;
    static const QString documentsRefusedText;
    static const QString intelligenceText;
    // Shown under the translucency row, which is off, on a desktop that
    // does not blur behind windows (the window is opaque there).
    static const QString noBlurText;

    explicit SettingsView(QWidget *parent = nullptr);

    // The "Suggested" entries: the five, or the current font first (empty
    // tag) when it is none of them.
    QList<Typeface> suggestedTypefaces() const;
    // Installed families without the names of suggestedTypefaces().
    QStringList allTypefaces() const;
    // Reveals the stored notes folder in the file manager.
    void showNotesFolderInFinder();

    // path with the home folder written as "~" ("/home/a" → "~",
    // "/home/a/Notes" → "~/Notes"; "/home/ab" stays).
    static QString abbreviatedWithTilde(const QString &path, const QString &home);

    QList<QAbstractButton *> themeSegments() const;
    QLabel *translucencyTitle() const { return m_translucencyTitle; }
    QLabel *translucencyValue() const { return m_translucencyValue; }
    QLabel *translucencyCaption() const { return m_translucencyCaption; }
    QSlider *translucencySlider() const { return m_translucency; }
    QComboBox *typefaceBox() const { return m_typeface; }
    QLabel *textSizeValue() const { return m_textSizeValue; }
    QToolButton *stepUp() const { return m_stepUp; }
    QToolButton *stepDown() const { return m_stepDown; }
    QCheckBox *markdownSwitch() const { return m_markdown; }
    QLabel *folderValue() const { return m_folder; }
    QPushButton *showInFinderButton() const { return m_showInFinder; }
    QPushButton *changeFolderButton() const { return m_change; }
    QLabel *documentsRefusedLabel() const { return m_documentsRefused; }
    QLabel *intelligenceLabel() const { return m_intelligence; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTheme();
    void updateTranslucency();
    // The slider works only where the desktop blurs behind the window.
    void updateTranslucencyAvailability();
    void updateTypefaces();
    void updateTextSize();
    void updateMarkdown();
    void updateFolder();
    void updateDocumentsRefused();
    void applyColours();
    void stepTextSize(int direction);

    QButtonGroup *m_theme = nullptr;
    QLabel *m_translucencyTitle = nullptr;
    QLabel *m_translucencyValue = nullptr;
    QLabel *m_translucencyCaption = nullptr;
    QSlider *m_translucency = nullptr;
    QComboBox *m_typeface = nullptr;
    QLabel *m_textSizeValue = nullptr;
    QToolButton *m_stepUp = nullptr;
    QToolButton *m_stepDown = nullptr;
    QCheckBox *m_markdown = nullptr;
    QLabel *m_folder = nullptr;
    QPushButton *m_showInFinder = nullptr;
    QPushButton *m_change = nullptr;
    QLabel *m_documentsRefused = nullptr;
    QLabel *m_intelligence = nullptr;
    QList<QLabel *> m_secondary;
    QList<QLabel *> m_sectionTitles;
    bool m_updating = false;
};

#pragma once

#include <QPointer>
#include <QWidget>

class NotesManager;
class PressScaleButton;

// The small glass capsule floating at the bottom of a main window: "New
// note" (in this window's model) and the light/dark switch, which writes
// "appearanceMode" for every window. Its icon and texts follow the setting
// whoever writes it.
class GlassPill : public QWidget
{
    Q_OBJECT
public:
    explicit GlassPill(NotesManager *notesManager, QWidget *parent = nullptr);

    // "light" when "appearanceMode" is exactly "dark", else "dark".
    static void toggleTheme();

    PressScaleButton *newNoteButton() const { return m_newNote; }
    PressScaleButton *themeButton() const { return m_theme; }

signals:
    // "New note" made a note in the model.
    void noteCreated();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateThemeButton();

    QPointer<NotesManager> m_notesManager;
    PressScaleButton *m_newNote = nullptr;
    PressScaleButton *m_theme = nullptr;
};

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class PickerPopup;
class QPushButton;
class QTimer;
class TypefacePicker;

// The thin bar under the editor: the note's character and word counts at
// the left, the suggestion hint centred while it has a message, and at the
// right the typeface button ("New York · 17 pt") that opens the typeface
// picker in a popup above it.
class FooterView : public QWidget
{
    Q_OBJECT
public:
    // A change of text is counted at once when none was counted in the last
    // countIntervalMs, else at the end of that interval, so fast typing
    // pays for one count (and one repaint of the labels) per interval
    // rather than per keystroke. Texts longer than immediateCountLimit
    // UTF-16 units are counted once typing pauses for countDelayMs. Either
    // way the counts are exact as soon as typing pauses.
    static constexpr qsizetype immediateCountLimit = 64 * 1024;
    static constexpr int countIntervalMs = 100;
    static constexpr int countDelayMs = 250;
    static constexpr int hintFadeMs = 150;

    explicit FooterView(QWidget *parent = nullptr);

    // The current note's text (empty when no note is open).
    void setText(const QString &text);
    QString text() const { return m_text; }
    // Whether the counts shown are those of text().
    bool countsAreCurrent() const { return !m_countPending; }

    QLabel *charactersLabel() const { return m_characters; }
    QLabel *wordsLabel() const { return m_words; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *typefaceButton() const { return m_typefaceButton; }

    // The typeface popup; showPicker() is whether it is open.
    bool showPicker() const;
    void setShowPicker(bool show);
    TypefacePicker *picker() const;

    // "<display name> · <whole size> pt".
    static QString typefaceLabel(const QString &fontName, double fontSize);

protected:
    void changeEvent(QEvent *event) override;

private:
    void recount();
    void updateHint();
    void updateTypefaceButton();
    void applyColours();

    QString m_text;
    bool m_countPending = false;
    QLabel *m_characters = nullptr;
    QLabel *m_words = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_typefaceButton = nullptr;
    QTimer *m_countTimer = nullptr;
    QTimer *m_throttle = nullptr;
    QGraphicsOpacityEffect *m_hintOpacity = nullptr;
    QPropertyAnimation *m_hintFade = nullptr;
    QPointer<PickerPopup> m_popup;
};

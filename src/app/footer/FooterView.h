#pragma once

#include "app/footer/DocumentCounts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class PickerPopup;
class QPushButton;
class QTextDocument;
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
    // The counts follow each change of the text (see DocumentCounts); the
    // labels show them at once when they did not change in the last
    // countIntervalMs, else at the end of that interval, so fast typing
    // pays for one repaint of the labels per interval rather than per
    // keystroke. A change that brings in more than immediateCountLimit
    // UTF-16 units is counted on a worker thread and shown when done.
    static constexpr qsizetype immediateCountLimit = DocumentCounts::inlineLimit;
    static constexpr int countIntervalMs = 100;
    static constexpr int hintFadeMs = 150;

    explicit FooterView(QWidget *parent = nullptr);

    // The counts follow the editor's document: the current note's text as
    // the editor shows it, edit by edit.
    void followDocument(QTextDocument *document);
    // The counts of this text (empty when no note is open).
    void setText(const QString &text);
    // Whether the counts shown are those of the text as it is now.
    bool countsAreCurrent() const { return !m_countPending && m_counts->isComplete(); }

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
    // Shows the counts now, or at the end of the interval.
    void countsChanged();
    void showCounts();
    // Holds a count label at the size its text asks.
    static void fitCountLabel(QLabel *label);
    void updateHint();
    void updateTypefaceButton();
    void applyColours();

    DocumentCounts *m_counts = nullptr;
    bool m_countPending = false;
    QLabel *m_characters = nullptr;
    QLabel *m_words = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_typefaceButton = nullptr;
    QTimer *m_throttle = nullptr;
    QGraphicsOpacityEffect *m_hintOpacity = nullptr;
    QPropertyAnimation *m_hintFade = nullptr;
    QPointer<PickerPopup> m_popup;
};

#pragma once

#include <QWidget>

class CenteringTextView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextCursor;

// The editor's own find and replace bar: show find, show replace, next,
// previous and "use selection for find". Matching ignores case unless
// "Match case" is on, and wraps around the note. Replace and Replace All go
// through the text view's own editing, so they are undone like typing (all
// replacements of one Replace All undo together).
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(CenteringTextView *view, QWidget *parent = nullptr);

    // One of CenteringTextView::FindAction.
    void perform(int action);

    bool findNext(bool backwards = false);
    bool replace();    // replaces the current match, then finds the next one
    int replaceAll();  // the number of replacements

    QString searchString() const;
    void setSearchString(const QString &text);
    QString replaceString() const;
    void setReplaceString(const QString &text);
    bool caseSensitive() const;
    void setCaseSensitive(bool on);
    bool replaceVisible() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showBar(bool withReplace);
    // Done or Escape: the bar goes, with its replace row, and the keys go
    // back to the text.
    void closeBar();
    void runHook();
    bool selectionMatches() const;
    QTextCursor search(const QTextCursor &from, bool backwards) const;

    CenteringTextView *m_view;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_case;
    QLabel *m_status;
    QWidget *m_replaceRow;
};

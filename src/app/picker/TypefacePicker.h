#pragma once

#include "app/picker/Typeface.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QSlider;
class QStandardItemModel;
class QToolButton;

// The panel in which the body typeface and text size are chosen: a header
// with "Done", a preview of the current face, a search field, the
// "Suggested" and "All typefaces" lists, and the size slider. It writes only
// "fontName" (a row click) and "fontSize" (the slider) and follows both
// settings, whoever writes them. Its only own state is the search text.
class TypefacePicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 420;
    static constexpr int listHeight = 300;
    static constexpr int rowHeight = 42;
    // The shortest the list becomes on a screen too short for the panel:
    // three rows.
    static constexpr int listMinimumHeight = 3 * (rowHeight + 2);
    static const QString sampleSentence;

    // Roles of the list's model.
    enum Role { KindRole = Qt::UserRole + 1, FontNameRole, TagRole };
    enum Kind { HeaderKind, RowKind };

    explicit TypefacePicker(QWidget *parent = nullptr);

    // The colour of the panel's secondary texts and symbols, and its tint
    // (the current face's row and checkmark, "Done").
    static QColor secondaryColour(const QPalette &palette);
    static QColor tintColour(const QPalette &palette);

    // The lists as they stand for the current "fontName" and search.
    QList<Typeface> suggestedTypefaces() const;
    QList<Typeface> filteredSuggested() const;
    QList<Typeface> allTypefaces() const;

    QString search() const;
    void setSearch(const QString &text);
    // Stores fontName under "fontName", as a row click does.
    void choose(const QString &fontName);

    // Keeps the whole panel within `height` by shortening the list (it
    // scrolls), never below listMinimumHeight; with room enough the list is
    // listHeight tall.
    void limitHeight(int height);

    QLabel *previewSample() const { return m_sample; }
    QLabel *previewCaption() const { return m_caption; }
    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QListView *list() const { return m_list; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QSlider *sizeSlider() const { return m_slider; }
    QLabel *sizeLabel() const { return m_sizeLabel; }
    QToolButton *doneButton() const { return m_done; }

signals:
    // "Done" was pressed: the presenter closes the picker.
    void dismissRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildList();
    void updatePreview();
    void updateSize();
    QString currentFontName() const;

    QLabel *m_sample = nullptr;
    QLabel *m_caption = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_listArea = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_noMatchHolder = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QToolButton *m_done = nullptr;
    QLabel *m_searchIcon = nullptr;
    bool m_updatingSlider = false;
};

#pragma once
// TfrmGridSearch: the "Search" dialog of the plain grids (a result grid, a sequence or other table view of the
// runtime; not the entry grid). One modeless instance lives for the program: Ctrl+F opens it for a grid, "OK"
// searches once and hides it, F3 searches again with the same text and options. OK and Cancel only hide it, so the
// text, its history and the options stay for the next Ctrl+F.
//
// The designer's variant searches again in the grid it was opened for, whatever control has the key, and answers
// a control that is no plain grid with "Invalid component selection".
#include <QDialog>
#include <QPointer>
#include <QString>

class QAbstractItemView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTableView;

class TfrmGridSearch : public QDialog
{
    Q_OBJECT
public:
    enum class Variant { Runtime, Designer };
    explicit TfrmGridSearch(Variant variant = Variant::Runtime, QWidget *parent = nullptr);
    ~TfrmGridSearch() override;

    // Shows the dialog for the control; a plain grid becomes the grid searched.
    void ShowSearch(QWidget *control);
    // Searches once in the control (the designer's variant: in the remembered grid) when Ctrl+F was given a plain
    // grid; else tells the user to start with Ctrl+F.
    void SearchNext(QWidget *control);

    QComboBox *SearchText() const { return m_text; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    static QTableView *plainGrid(QWidget *control);
    void ok();
    void searchIn(QTableView *grid);

    Variant m_variant;
    QPointer<QTableView> m_target;
    bool m_plainGiven = false;      // the control last given to ShowSearch was a plain grid
    bool m_focusText = false;       // shown, not yet activated
    QComboBox *m_text = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_whole = nullptr;
    QCheckBox *m_backward = nullptr;
    QButtonGroup *m_direction = nullptr;
    QButtonGroup *m_scope = nullptr;
    QButtonGroup *m_origin = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The entry windows' grid-search hooks answered by the search dialog (null: unset again).
void RegisterGridSearch(TfrmGridSearch *search);

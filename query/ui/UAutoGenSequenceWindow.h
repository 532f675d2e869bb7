#pragma once
// TfrmautoGenSequence ("Sequence"): runs a numbering command of the result window. Without a choice of series the
// window numbers its marked rows at once; with one the dialog lists the series (the INPUTSQL list of the command)
// and the user picks one with OK or a double click, which numbers the marked rows from it.
#include "query/UAutoGenSequence.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;
class TQuery;

class TfrmautoGenSequence : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmautoGenSequence(const QString &databaseName, QWidget *parent = nullptr);

    TAutoGenSequence Sequence;
    // The window's operations: the list's braces and parameters bound; the marked rows numbered.
    std::function<void(TQuery &)> OnBindSequenceQuery;
    std::function<void()> OnApplyNumbering;

    // Loads the command of the caption and numbers, at once or from the series the user picks. Raises the
    // list's errors ("Invalid Sql :" + its text, a missing current or last number column) before any numbering.
    void Execute(const QString &caption);
    QString NumberRecord(double seriesId, double recordId) { return Sequence.NumberRecord(seriesId, recordId); }
    // The list grid filled from the series list.
    void FillSequenceList();

    QTableWidget *sgSequence = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    // The current list row's series taken and the marked rows numbered; a failure is shown and the dialog stays.
    void TakeSelection();
    void btnOkClick();
};

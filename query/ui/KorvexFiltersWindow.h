#pragma once
// TfrmFilters: the "Expression Builder" dialog of the result window. The user writes condition lines in a grid
// (Column Heading, Operator, Value One, Value Two, Join; a choice list opens over the cell) or, after
// "Expression", one free expression; "OK" stores them under the typed name and hands the expression over, "Clear
// Filter" hands over an empty one, "Cancel" nothing. "&Go" loads the lines stored under the name, the grid growing
// to hold them all. A line can be typed into only when the line above is complete; Ctrl+Delete deletes the
// current line, Tab in the last cell adds one.
#include "query/KorvexFilters.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TKorvexQuery;

class TfrmFilters : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFilters(TKorvexQuery &engine, QWidget *parent = nullptr);
    ~TfrmFilters() override;

    // Receives the expression on "OK", an empty text on "Clear Filter".
    std::function<void(const QString &expression)> OnExpression;

    // Shows the dialog modally.
    void ShowFilters();

    QTableWidget *Grid() const { return m_grid; }
    QComboBox *Names() const { return m_names; }
    QPlainTextEdit *Memo() const { return m_memo; }
    const TKorvexFilters &Filters() const { return m_filters; }

    // ---- For the grid and its choice list
    TFilterLine Line(int row) const;
    QList<TFilterLine> Lines() const;
    // Whether the cell takes typing: the line above complete, a heading before the other columns, and Value Two
    // only for "Between".
    bool TypingAllowed(int row, int col) const;
    // The choice list of the cell; an editable one unless it is the operator's.
    QStringList Choices(int row, int col) const;
    void DeleteLine(int row);
    void AddLine();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void go();
    void freeExpression();
    void ok();
    void clearFilter();
    void setLines(const QList<TFilterLine> &lines);
    void loadNames();

    TKorvexQuery &m_engine;
    TKorvexFilters m_filters;
    QComboBox *m_names = nullptr;
    QPushButton *m_go = nullptr;
    QPushButton *m_expression = nullptr;
    QTableWidget *m_grid = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_clear = nullptr;
};

#pragma once
// TStoreIView: the actions an IView's scripts take on the result grid of the query window. "addoption" adds a
// command to the window's options menu, "editcolumn" lets the user type a new value into a cell, "splitrow" splits
// a stored record in two by a typed quantity, "setcolumnvalue" writes a cell, and "postrecord" writes the current
// row into a stored document and saves it. Every action works on the grid's current row and only on a value row
// ("[v]"). The engine owns one and binds it at every definition load; the window shows what it asks for (the
// options menu, the edit panel) through the hooks and routes the panel's Ok and Cancel to CommitEdit and
// CancelEdit.
//
// The split's two writes are one transaction, and so is every post; the table of a split must be a plain name.
// The split divides the record's stored value, not the grid's text of it (which may be cut to fewer decimals or
// divided by the factor), and the two parts are worked out in decimal, so they always add up to what was stored.
// A post writes the values typed into the row (by the edit panel or "setcolumnvalue"), each into the stored record
// of its table that the row stands for; every other field keeps its stored value. Messages go through Dialogs.
#include "query/ResultGrid.h"
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDatabase;
class TDbCall;
class TStoreData;
class TKorvexEVAL;
class TKorvexQueryDM;

class TStoreIView
{
public:
    TStoreIView();
    ~TStoreIView();
    TStoreIView(const TStoreIView &) = delete;
    TStoreIView &operator=(const TStoreIView &) = delete;

    // ---- Set by the engine
    TKorvexQueryDM *DataModule = nullptr;
    QString DatabaseName;
    TDatabase *Database = nullptr;           // the connection of the transactions; found by name when unset
    ResultGridRef Grid;                      // the engine's grid, not owned
    TKorvexEVAL *Evaluator = nullptr;
    QStringList ColumnNames;                 // QUERYCOLS.ColumnName in COLUMNNO order (grid column = position + 1)
    QString ColumnTypes;                     // one lower-case type letter per column
    std::function<void(const QString &name, const QString &argument)> OnEvent;
    std::function<void()> OnOpenNextQuery;   // "nextqueryname" names the query to open
    std::function<void(int row)> OnLoadRowVariables;
    std::function<void()> OnRefresh;
    std::function<void(const QString &line)> OnTrace;

    // ---- Set by the window
    std::function<void()> OnOptionsChanged;
    // Shows the edit panel: the label's caption, the edit's type letter and its text; the edit has the focus.
    std::function<void(const QString &caption, QChar type, const QString &text)> OnOpenEditPanel;
    // Hides the edit panel, repaints the grid and gives it the focus.
    std::function<void()> OnCloseEditPanel;

    // ---- The options menu: the captions added, in order
    const QStringList &Options() const { return m_options; }
    void ClearOptions();

    // ---- Evaluator functions
    void AddOption(const QString &caption);
    void EditColumn(const QString &transId, const QString &column, const QString &caption);
    void SplitRow(const QString &transId, const QString &field, const QString &caption);
    void SetColumnValue(const QString &column, const QString &value);
    void PostRecord(const QString &transId, double recordId);

    // ---- The window's entry points
    // An added option clicked: the row's values loaded, "onclick" fired with the plain caption, and the query that
    // the script named in "nextqueryname" opened.
    void OptionClick(const QString &caption);
    // The panel's Ok (or Enter in the edit) with the edit's text; Cancel.
    void CommitEdit(const QString &text);
    void CancelEdit();
    bool Editing() const { return m_editing; }
    // The engine fills the grid again: the values typed into its rows are gone with them.
    void ForgetTypedValues() { m_typed.clear(); }
    bool SplitMode() const { return !m_splitField.isEmpty(); }
    const QString &EditColumnName() const { return m_editColumn; }

private:
    bool onValueRow() const;
    int columnOf(const QString &name) const;   // grid column, -1 when none
    TDatabase &db() const;
    // The loaded document's record of the field that the current row stands for: in the main table the document's
    // own, in another table the one whose id the row's column <table>id holds, or else the table's only record of
    // the document; -1 when the row names none.
    int recordOf(const TStoreData &store, const QString &name, const QString &table, double documentId) const;
    void splitRecord();
    void resetEdit();

    QStringList m_options;
    bool m_editing = false;
    QString m_editColumn;
    QString m_splitField, m_splitTable;
    double m_splitRecordId = 0;
    QString m_newValue;                      // the split's typed quantity, without separators
    // The values typed into the grid, by row and column; a value counts while its cell still shows it.
    QHash<QPair<int, int>, QString> m_typed;
    std::unique_ptr<TDbCall> m_docCall;
    QString m_docTransId;
};

/*
 * Asks the user for one column and a sort direction. Each time the dialog is shown it reloads the
 * visible columns from the definition's query, keeping the shown headings and the column names in
 * two lists with matching positions. OK looks up the text of the box among the headings and leaves
 * the name and the order in the two public result fields, which the caller reads after the dialog
 * closes. The query is held by reference and must outlive the dialog.
 */
#include "query/ui/uSortCriteria.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSortCriteria::TfrmSortCriteria(TQuery &columns, QWidget *parent)
    : QDialog(parent)
    , m_columns(columns)
{
    setObjectName(QStringLiteral("frmSortCriteria"));
    setWindowTitle(QStringLiteral("Sort"));
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Sort Criteria"), this);
    auto *inner = new QVBoxLayout(box);
    auto *byRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Sort by"), box);
    m_column = new QComboBox(box);
    m_column->setObjectName(QStringLiteral("Sortcolumn"));
    m_column->setEditable(true);
    // Text confirmed with Enter must not become a list entry, or the box would hold more items
    // than m_names and the positions would no longer match.
    m_column->setInsertPolicy(QComboBox::NoInsert);
    m_column->setMinimumWidth(200);
    label->setBuddy(m_column);
    byRow->addWidget(label);
    byRow->addWidget(m_column, 1);
    inner->addLayout(byRow);
    // Two radio buttons of one box are exclusive: exactly one order is always selected.
    m_ascending = new QRadioButton(QStringLiteral("Ascending"), box);
    m_ascending->setObjectName(QStringLiteral("rbAscending"));
    m_ascending->setChecked(true);
    m_descending = new QRadioButton(QStringLiteral("Descending"), box);
    m_descending->setObjectName(QStringLiteral("rbDescending"));
    auto *orders = new QHBoxLayout;
    orders->addWidget(m_ascending);
    orders->addWidget(m_descending);
    orders->addStretch();
    inner->addLayout(orders);
    layout->addWidget(box);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // This is the class's own method, which hides the QDialog signal of the same name. It fills
    // the results and then closes the dialog.
    connect(m_ok, &QPushButton::clicked, this, &TfrmSortCriteria::accepted);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSortCriteria::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fillColumns();
    m_column->setFocus();
}

void TfrmSortCriteria::fillColumns()
{
    m_column->clear();
    m_names.clear();
    if (!m_columns.Active())
        return;
    // The caller's query is walked to its end below, so its row is noted here and restored
    // afterwards. Rows count from 1: for position 3 the later loop goes to the first row and steps
    // twice.
    const int position = m_columns.RecNo();
    for (m_columns.First(); !m_columns.Eof(); m_columns.Next()) {
        if (IsYesFlag(m_columns.FieldByName(QStringLiteral("hidden")).AsString()))
            continue;
        // A tilde in a heading is shown as a space, so "Net~Amount" appears as "Net Amount", and
        // that is the text the user's entry is compared with.
        m_column->addItem(m_columns.FieldByName(QStringLiteral("columnheading")).AsString().replace(u'~', u' '));
        m_names << m_columns.FieldByName(QStringLiteral("columnname")).AsString();
    }
    m_columns.First();
    for (int i = 1; i < position && !m_columns.Eof(); ++i)
        m_columns.Next();
    // Nothing is preselected, so pressing OK straight away answers an empty column.
    m_column->setCurrentIndex(-1);
    m_column->setEditText(QString());
}

void TfrmSortCriteria::accepted()
{
    Column.clear();
    Order.clear();
    const QString text = m_column->currentText();
    if (!text.isEmpty()) {
        // Typed text counts like a picked entry, and "net amount" finds "Net Amount". Text that
        // matches no heading still closes the dialog with OK, but both results stay empty.
        for (int i = 0; i < m_column->count(); ++i)
            if (m_column->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                Column = m_names.value(i);
                Order = m_ascending->isChecked() ? QStringLiteral("ascending") : QStringLiteral("descending");
                break;
            }
    }
    accept();
}

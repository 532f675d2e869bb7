/*
 * Runs one numbering command: Execute loads the definition into Sequence, then either calls
 * OnApplyNumbering at once or fills the grid and opens the dialog. FillSequenceList runs the list
 * SQL through a query that OnBindSequenceQuery may prepare first. TakeSelection copies the current
 * row's id and numbers back into Sequence before it calls OnApplyNumbering, so the handler finds
 * its input there. Both handlers are optional and have to be set before Execute to take part.
 */
#include "query/ui/UAutoGenSequenceWindow.h"

#include "entry/DialogButtons.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

TfrmautoGenSequence::TfrmautoGenSequence(const QString &databaseName, QWidget *parent)
    : QDialog(parent)
{
    Sequence.DatabaseName = databaseName;
    setObjectName(QStringLiteral("TfrmautoGenSequence"));
    setWindowTitle(QStringLiteral("Sequence"));
    auto *layout = new QVBoxLayout(this);
    sgSequence = new QTableWidget(this);
    sgSequence->setObjectName(QStringLiteral("sgSequence"));
    sgSequence->verticalHeader()->hide();
    sgSequence->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgSequence->setSelectionMode(QAbstractItemView::SingleSelection);
    sgSequence->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSequence->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgSequence->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(sgSequence, 1);
    AddOkCancelButtons(this, layout, btnOk, btnCancel);
    btnOk->setDefault(true);
    resize(420, 260);
    connect(btnOk, &QPushButton::clicked, this, &TfrmautoGenSequence::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sgSequence, &QTableWidget::cellDoubleClicked, this, [this] { TakeSelection(); });
}

void TfrmautoGenSequence::Execute(const QString &caption)
{
    // A caption that loads no definition ends here, with no numbering and no dialog.
    if (!Sequence.LoadDefinition(caption))
        return;
    if (!Sequence.AllowSelection) {
        if (OnApplyNumbering)
            OnApplyNumbering();
        return;
    }
    // Filled before exec, so an exception from the list reaches the caller of Execute and the
    // dialog never opens.
    FillSequenceList();
    exec();
}

void TfrmautoGenSequence::FillSequenceList()
{
    const QString sql = Sequence.ListSql();
    TQuery list(nullptr, Sequence.DatabaseName);
    list.SetSQL(sql);
    try {
        if (OnBindSequenceQuery)
            OnBindSequenceQuery(list);
        list.Open();
    } catch (const Exception &) {
        // Replaces an Exception from the binding handler or from Open alike; the message carries
        // the SQL as it was before binding.
        throw Exception(QStringLiteral("Invalid Sql :") + sql);
    }
    // Checked before the grid is touched, so a refused list leaves the grid's earlier contents in
    // place.
    TAutoGenSequence::CheckListColumns(list.FieldNames());

    const int cols = list.FieldCount();
    QList<QStringList> rows;
    QList<bool> numeric(cols, false);
    for (int c = 0; c < cols; ++c)
        numeric[c] = SchemaCatalogue::IsNumericType(list.FieldDeclTypes().value(c));
    for (; !list.Eof(); list.Next()) {
        QStringList row;
        for (int c = 0; c < cols; ++c) {
            const QVariant v = list.Fields(c).Value();
            // A computed column has no declared type: its values tell.
            if (list.FieldDeclTypes().value(c).isEmpty() && !v.isNull())
                numeric[c] = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int
                             || v.typeId() == QMetaType::Double;
            row << list.Fields(c).AsString().trimmed();
        }
        rows << row;
    }
    sgSequence->clear();
    sgSequence->setColumnCount(cols);
    // One spare row below the series.
    sgSequence->setRowCount(int(rows.size()) + 1);
    sgSequence->setHorizontalHeaderLabels(list.FieldNames());
    for (int c = 0; c < cols; ++c) {
        qsizetype widest = list.FieldNames().at(c).size();
        for (int r = 0; r < rows.size(); ++r) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment((numeric[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            sgSequence->setItem(r, c, item);
            widest = std::max(widest, rows[r][c].size());
        }
        // 8 pixels a character; never narrower than the heading's own text.
        const QFontMetrics heading(sgSequence->horizontalHeader()->font());
        // Ten characters at most in a column give 80 pixels, or the measured heading plus 12 if
        // that is wider. Column 0 is skipped because it is hidden below.
        if (c > 0)
            sgSequence->setColumnWidth(c, std::max(int(widest) * 8, heading.horizontalAdvance(list.FieldNames().at(c)) + 12));
    }
    sgSequence->setColumnHidden(0, cols > 0);
    // Column 1 is the first visible one; with a single column the index falls back to 0.
    if (!rows.isEmpty())
        sgSequence->setCurrentCell(0, std::min(1, cols - 1));
}

void TfrmautoGenSequence::TakeSelection()
{
    try {
        const int row = sgSequence->currentRow();
        // Finds a cell of the current row by heading, ignoring case. No value means the list has
        // no such column; an empty string means the column exists but the cell has no item, as in
        // the spare row.
        auto cell = [&](const QString &name) {
            for (int c = 0; c < sgSequence->columnCount(); ++c)
                if (sgSequence->horizontalHeaderItem(c)->text().compare(name, Qt::CaseInsensitive) == 0) {
                    const QTableWidgetItem *item = sgSequence->item(row, c);
                    return std::optional<QString>(item ? StripSeparators(item->text()) : QString());
                }
            return std::optional<QString>();
        };
        // Without the id column, Sequence keeps the series and numbers it already had. Otherwise
        // text that does not read as a number becomes 0.
        if (const auto id = cell(Sequence.SeqIdColumn)) {
            Sequence.SeriesId = id->toDouble();
            Sequence.CurrentNo = cell(QStringLiteral("currentno")).value_or(QString()).toLongLong();
            Sequence.LastNo = cell(QStringLiteral("lastno")).value_or(QString()).toLongLong();
        }
        if (OnApplyNumbering)
            OnApplyNumbering();
    } catch (const std::exception &e) {
        // Caught here because this runs from a Qt signal, and exceptions must not pass through
        // Qt's event loop.
        ShowMessage(QString::fromUtf8(e.what()));
    }
}

void TfrmautoGenSequence::btnOkClick()
{
    TakeSelection();
    accept();
}

/*
 * Prints the marked rows of a query result as cheques, numbered from one of two ranges kept in the
 * bank's BANKMASTER row. A run reads the bank, asks for the range, the printer and the way of
 * feeding, and then gives each printable row its own transaction: take the number, write it to the
 * advice, print, commit. A local counter follows the stored one, and a mismatch between them ends
 * the run. Afterwards the query is run again and shown.
 */
#include "print/ui/UChequePrinting.h"

#include "expr/AmountInWords.h"
#include "foundation/CurrentValues.h"
#include "foundation/uCompany.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDocObject.h"
#include "print/UPrintReport.h"
#include "print/ui/UChequeBookInfo.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

const QString Database = QStringLiteral("KorvexPDM");

// A grid cell as a number, its digit grouping ignored.
bool CellNumber(const QString &cell, double &value)
{
    // "1,25,000.50" becomes 125000.5. Empty text or text such as "abc" gives false, and the caller
    // must then not use the value.
    QString text = cell.trimmed();
    text.remove(u',');
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && !text.isEmpty();
}

// Only a stored length from 51 to 100 is taken: 80 stays 80, while 0 and 120 both give 50. The
// range also keeps the conversion to int without loss.
int LineLength(qint64 stored)
{
    return stored <= 50 || stored > 100 ? 50 : int(stored);
}

} // namespace

TFrmChequePrinting::TFrmChequePrinting(QWidget *parent) : TfrmKorvexQuery(parent)
{
    // A double click on a value row marks or unmarks it: the result window's own handling does that.
    setObjectName(QStringLiteral("FrmChequePrinting"));
}

void TFrmChequePrinting::CreateQuery()
{
    TfrmKorvexQuery::CreateQuery();
}

void TFrmChequePrinting::DispatchCommand(QObject *control)
{
    // A button stands for the object in its "Tag" property, any other control for itself. A button
    // without such an object has no command.
    QObject *source = qobject_cast<QPushButton *>(control) ? control->property("Tag").value<QObject *>() : control;
    if (!source)
        return;
    // A source that carries a menu is left to the base window, which gets the control as it came
    // in, not the source found here.
    if (qobject_cast<QMenu *>(source->property("Tag").value<QObject *>())) {
        TfrmKorvexQuery::DispatchCommand(control);
        return;
    }
    // The caption is the command's key. Lower case and without its accelerator mark, "&Print
    // Cheque" matches "print cheque"; a caption that matches neither text does nothing.
    QString caption = source->property("text").toString().trimmed().toLower();
    if (const int amp = int(caption.indexOf(u'&')); amp >= 0)
        caption.remove(amp, 1);
    if (caption == QLatin1String("print cheque"))
        SMPrintchequeClick();
    else if (caption == QLatin1String("close"))
        close();
}

void TFrmChequePrinting::SMPrintchequeClick()
{
    // The result is run again whatever the run ended with: the printed rows show their new state.
    struct Refresh
    {
        TFrmChequePrinting *w;
        ~Refresh()
        {
            // Destructors must not throw, so an error of this second run has to be dealt with
            // inside RunGuarded; one that escaped from here would end the program.
            RunGuarded([this] {
                w->Engine().Refresh();
                w->ShowResult();
            });
        }
    } refresh{this};
    PrintCheques();
}

// "500" at width 12 becomes nine stars and "500". Text that is already long enough comes back
// whole and is not cut.
QString TFrmChequePrinting::PadWithStars(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), u'*') + text;
}

// "1,500.00" is cut to "1,500", gets seven stars in front and "/-" behind; "1,500.50" gets four
// stars and no ending. The grouping commas stay and count towards the width.
QString TFrmChequePrinting::Figures(const QString &shown)
{
    QString text = shown.trimmed();
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        const QString fraction = text.mid(point + 1);
        // The fraction is zero when each of its characters is "0". That holds for an empty one
        // too, so "1500." loses its point.
        if (fraction.count(u'0') != fraction.size())
            return PadWithStars(text, 12);
        text.truncate(point);
    }
    return PadWithStars(text, 12) + QStringLiteral("/-");
}

std::pair<QString, QString> TFrmChequePrinting::SplitWords(const QString &words, int lineLength)
{
    if (words.size() <= lineLength)
        return {words, QString()};
    // The search starts at the last place of the line, so the blank that is kept still fits. With
    // length 10, "*One Hundred Two*" has its blank at index 4, the cut falls at 5, and the lines
    // are "*One " and "Hundred Two*".
    qsizetype cut = words.lastIndexOf(u' ', lineLength - 1);
    // A line without a blank is cut at the line length.
    cut = cut < 0 ? lineLength : cut + 1;
    return {words.left(cut), words.mid(cut)};
}

// Each way of not finding the account ends in an exception, so a caller that gets a Bank back can
// rely on a positive id and on values read from an existing row.
TFrmChequePrinting::Bank TFrmChequePrinting::OpenBankAccount()
{
    TKorvexQuery &e = Engine();
    const ResultGrid &grid = *e.Grid();
    const int bankColumn = e.ColumnIndex(QStringLiteral("bankmasterid"));
    if (bankColumn < 0)
        throw Exception(QStringLiteral("Bankmasterid column not found in Cheque Writing query"));
    Bank bank;
    double id = 0;
    // The row count is checked first because an empty result has no first value row. When the cell
    // holds no number the id stays 0 and is refused below.
    if (grid.RowCount() > grid.FixedRows() && CellNumber(grid.Cell(bankColumn, grid.FixedRows()), id))
        bank.id = qint64(id);
    // Without a bank account of the first row nothing can be printed.
    if (bank.id <= 0)
        throw Exception(QStringLiteral("Error in Sql String"));
    TQuery q(nullptr, Database);
    try {
        q.SetSQL(QStringLiteral("SELECT * FROM BANKMASTER WHERE BANKMASTERID = :bank"));
        q.ParamByName(QStringLiteral("bank")).SetAsInteger(bank.id);
        q.Open();
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Error in Sql String"));
    }
    if (q.IsEmpty())
        throw Exception(QStringLiteral("Error in Sql String"));
    bank.lastNo = q.FieldByName(QStringLiteral("lastno")).AsInteger();
    bank.endNo = q.FieldByName(QStringLiteral("endchqno")).AsInteger();
    bank.lastNo2 = q.FieldByName(QStringLiteral("lastno2")).AsInteger();
    bank.endNo2 = q.FieldByName(QStringLiteral("endchqno2")).AsInteger();
    bank.lineLength = LineLength(q.FieldByName(QStringLiteral("linelength")).AsInteger());
    bank.templatePath = q.FieldByName(QStringLiteral("chqtemplateid")).AsString();
    return bank;
}

int TFrmChequePrinting::ChooseSequence(const Bank &bank)
{
    TfrmChequeSequence dialog(this);
    dialog.SetNumbers(bank.lastNo, bank.endNo, bank.lastNo2, bank.endNo2);
    dialog.exec();
    return dialog.Answer();
}

// A missing AMT column throws and ends the run, since it would fail for every row. A missing value
// costs only its own row: a message, false, and the caller goes on.
bool TFrmChequePrinting::ReadCheque(int row, const Bank &bank, Cheque &cheque)
{
    TKorvexQuery &e = Engine();
    const ResultGrid &grid = *e.Grid();
    const int amountColumn = e.ColumnIndex(QStringLiteral("AMT"));
    if (amountColumn < 0)
        throw Exception(QStringLiteral("Amt column not found "));
    // A column the query does not have reads as empty text, so it leads to the same message as an
    // empty cell.
    auto cell = [&](const char *name) {
        const int c = e.ColumnIndex(QString::fromLatin1(name));
        return c < 0 ? QString() : grid.Cell(c, row).trimmed();
    };
    Dialogs &dialogs = Dialogs::instance();
    cheque.lineLength = bank.lineLength;
    cheque.date = cell("chdt");
    if (cheque.date.isEmpty()) {
        dialogs.ShowMessage(QStringLiteral("Cheque Date is not valid"));
        return false;
    }
    cheque.payee = cell("infavof");
    if (cheque.payee.isEmpty()) {
        dialogs.ShowMessage(QStringLiteral("Name must have value "));
        return false;
    }
    const QString shown = grid.Cell(amountColumn, row).trimmed();
    double amount = 0;
    if (!CellNumber(shown, amount)) {
        dialogs.ShowMessage(QStringLiteral("Cheque amount should not be empty"));
        return false;
    }
    cheque.figures = Figures(shown);
    // The stars are put on before the split, so the opening one starts the first line and the
    // closing one ends the last line used. A negative amount is spelled as zero.
    const QString words = u'*' + AmountInWords(amount > 0 ? amount : 0).trimmed() + u'*';
    std::tie(cheque.words1, cheque.words2) = SplitWords(words, cheque.lineLength);
    return true;
}

// Each cheque is a printer job of its own with a new engine and filler. The filler holds a pointer
// to the engine, which is declared first and so outlives it. Execute must come before Print, as it
// fills the template for the engine.
void TFrmChequePrinting::PrintCheque(const Cheque &cheque, const QString &templateText)
{
    BeginProgramPrinterJob();
    TPrintReport engine(&ProgramPrinter());
    engine.BeginReport(false);
    Tprintdocument doc;
    doc.DatabaseName = Database;
    doc.Engine = &engine;
    doc.TemplateBox = templateText;
    doc.AddField(1, QStringLiteral("Chequedate"), false, 1, cheque.date, 0, 10, QStringLiteral("d"));
    doc.AddField(1, QStringLiteral("prename"), false, 1, cheque.payee, 0, 50, QStringLiteral("c"));
    doc.AddField(1, QStringLiteral("Chequeamount"), false, 1, cheque.figures, 2, 13, QStringLiteral("c"));
    doc.AddField(1, QStringLiteral("AmtinWord1"), false, 1, cheque.words1, 0, cheque.lineLength, QStringLiteral("c"));
    doc.AddField(1, QStringLiteral("AmtinWord2"), false, 1, cheque.words2, 0, cheque.lineLength, QStringLiteral("c"));
    doc.Execute();
    engine.Print();
}

// The questions and checks come first and can stop the run before anything is written. The grid
// reference stays usable through the loop because the query is run again only after this method
// has returned.
void TFrmChequePrinting::PrintCheques()
{
    TKorvexQuery &e = Engine();
    const ResultGrid &grid = *e.Grid();
    const int idColumn = e.ColumnIndex(QStringLiteral("payadnhid"));
    const Bank bank = OpenBankAccount();
    const int sequence = ChooseSequence(bank);
    // Cancel, or the dialog closed without an answer.
    if (sequence <= 0)
        return;
    // Once a printer is accepted, later runs from this window use it without asking. A cancelled
    // dialog leaves the flag set, so the next run asks again.
    if (m_choosePrinter) {
        QPrintDialog printDialog(&ProgramPrinter(), this);
        printDialog.setObjectName(QStringLiteral("PrintDialog1"));
        if (printDialog.exec() != QDialog::Accepted)
            return;
        m_choosePrinter = false;
    }
    // The counter holds the number of the next cheque, and the end number may still be used: with
    // 101 and 103 the run can print 101, 102 and 103. The column name must belong to the same
    // range as the two numbers.
    qint64 current = sequence == 1 ? bank.lastNo : bank.lastNo2;
    const qint64 last = sequence == 1 ? bank.endNo : bank.endNo2;
    const QString counter = sequence == 1 ? QStringLiteral("lastno") : QStringLiteral("lastno2");

    // Read once before the loop, so a template that cannot be opened stops the run before a number
    // is taken.
    QFile file(bank.templatePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cheque template not found: ") + bank.templatePath);
    const QString templateText = QString::fromLatin1(file.readAll());

    Dialogs &dialogs = Dialogs::instance();
    const bool continuous = dialogs.MessageDlg(QStringLiteral("Do you want to print continously?"),
                                               TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
    TDatabase *db = TDatabase::Find(Database);
    if (!db)
        throw Exception(QStringLiteral("Error in Sql String"));
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        if (grid.Mark(r) != u".")
            continue;
        // Without a positive advice id the row is passed over without a message, as there would be
        // no advice to write the cheque number to.
        double id = -1;
        if (idColumn < 0 || !CellNumber(grid.Cell(idColumn, r), id))
            id = -1;
        if (id <= 0)
            continue;
        // Tested only when another row is waiting, so a run that ends exactly on the last number
        // shows no message.
        if (current > last) {
            dialogs.ShowMessage(QStringLiteral("Selected Cheque book sequence is completed"));
            return;
        }
        if (!continuous
            && dialogs.MessageDlg(QStringLiteral("Insert cheque and continue "), TMsgDlgType::mtConfirmation,
                                  mbYes | mbCancel) == mrCancel)
            return;
        Cheque cheque;
        // A refused row leaves the counter alone, so the next row gets the number and no gap
        // arises. Its messages appear before the transaction starts and do not hold it open.
        if (!ReadCheque(r, bank, cheque))
            continue;
        // The number is taken only while the book still holds it; the advice and the counter are written with
        // the cheque printed, or not at all.
        TransactionGuard tx(*db);
        TQuery take(nullptr, Database);
        // A column name cannot be bound as a parameter, so it is joined into the text; it is one
        // of the two literals chosen above.
        take.SetSQL(QStringLiteral("UPDATE BANKMASTER SET ") + counter + QStringLiteral(" = ") + counter
                    + QStringLiteral(" + 1 WHERE BANKMASTERID = :bank AND ") + counter + QStringLiteral(" = :current"));
        take.ParamByName(QStringLiteral("bank")).SetAsInteger(bank.id);
        take.ParamByName(QStringLiteral("current")).SetAsInteger(current);
        take.ExecSQL();
        if (take.RowsAffected() == 0) {
            dialogs.ShowMessage(QStringLiteral("Cheque book changed by another user"));
            return;
        }
        TQuery advice(nullptr, Database);
        advice.SetSQL(QStringLiteral("UPDATE PAYADNH SET printStatus = 'T', chqno = :chqno WHERE payadnhid = :id"));
        advice.ParamByName(QStringLiteral("chqno")).SetAsString(QString::number(current));
        advice.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        advice.ExecSQL();
        // Printing stands before the commit so that an exception from it skips the commit.
        // Committed first, a failed print would use up a number.
        PrintCheque(cheque, templateText);
        tx.Commit();
        // Moved on after the commit, so that it equals the stored counter when the next row's
        // update compares the two.
        ++current;
    }
}

TFrmChequePrinting *TFrmChequePrinting::Open(const QString &option)
{
    // The new window has no parent, so until it is shown this method must delete it, both when it
    // does not open and when opening throws.
    auto *w = new TFrmChequePrinting;
    w->ParamsForm().AskForParameters = true;
    try {
        if (!w->open(option)) {
            delete w;
            return nullptr;
        }
    } catch (...) {
        delete w;
        throw;
    }
    if (CompanyHooks().CollapseExplorer)
        CompanyHooks().CollapseExplorer();
    w->show();
    w->ShowResult();
    return w;
}

void ShowChequeWriting(const QString &option)
{
    TFrmChequePrinting::Open(option);
}

/*
 * Collects the settings of a renumbering and runs it. Data flows down the form: the type fills the
 * descriptions and date fields, and the description fills the field name and prefixes. Both action
 * buttons first pass InputsComplete and then hand the type and field to a link form; "Renumbering"
 * goes on to a TRenumberRun only if that form's Open returns true. Afterwards the dependent boxes
 * are emptied and the types read again, so the next run starts from a fresh choice.
 */
#include "accounting/ui/uRenumberingWindow.h"

#include "accounting/ui/uLinkFormWindow.h"
#include "accounting/uRenumbering.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "shell/TPGDate.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString Db = QStringLiteral("KorvexPDM");

// Reads day before month, with two digits each: "05/04/2024" is 5 April. Text that does not fit
// the pattern, or names no real day such as "31/02/2024", gives an invalid date, which
// InputsComplete tests for.
QDate DateOf(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TFrmRenumbering::TFrmRenumbering(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmRenumbering"));
    setWindowTitle(QStringLiteral("Renumbering"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each call also appends a form row, so the order of the calls below is the order on screen.
    auto combo = [&](const char *name, const QString &caption) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, c);
        return c;
    };
    auto edit = [&](const char *name, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, e);
        return e;
    };
    CbTstructNames = combo("CbTstructNames", QStringLiteral("Transaction Name"));
    cbFielddescription = combo("cbFielddescription", QStringLiteral("Field Description"));
    edfieldname = edit("edfieldname", QStringLiteral("Field Name"));
    // Read-only because DescriptionChosen fills it from the chosen description; queries and runs
    // take the field name from here.
    edfieldname->setReadOnly(true);
    cbPrefix = combo("cbPrefix", QStringLiteral("Prefix"));
    edNewprefix = edit("edNewprefix", QStringLiteral("New Prefix"));
    edNewprefix->setMaxLength(4);
    edNewprefix->installEventFilter(this);
    edstartno = edit("edstartno", QStringLiteral("Starting No"));
    edstartno->setMaxLength(6);
    // Lets in digits only, up to 999999 with the six-character limit. An empty text also matches
    // the pattern, so InputsComplete has to catch that.
    edstartno->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edstartno));
    cbDateFields = combo("cbDateFields", QStringLiteral("Date field Name"));
    Mefromdate = new TPGDate(this);
    Mefromdate->setObjectName(QStringLiteral("Mefromdate"));
    Mefromdate->SetDataType(u'D');
    form->addRow(QStringLiteral("From Date"), Mefromdate);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption, void (TFrmRenumbering::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this Qt could make one of the buttons the default, and Enter in a box would
        // press it.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    btaddlink = button("btaddlink", QStringLiteral("Define"), &TFrmRenumbering::btaddlinkClick);
    btnRenum = button("btnRenum", QStringLiteral("Renumbering"), &TFrmRenumbering::btnRenumClick);
    BitBtn3 = button("BitBtn3", QStringLiteral("Close"), &TFrmRenumbering::BitBtn3Click);
    layout->addLayout(buttons);
    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    layout->addWidget(pbar);
    StatusBar = new QStatusBar(this);
    const int widths[3] = {100, 200, 50};
    for (int k = 0; k < 3; ++k) {
        Panels[k] = new QLabel(StatusBar);
        Panels[k]->setFixedWidth(widths[k]);
        StatusBar->addWidget(Panels[k]);
    }
    layout->addWidget(StatusBar);

    // A choice fills the boxes below it; reading the types again after a run leaves them empty.
    connect(CbTstructNames, &QComboBox::activated, this, &TFrmRenumbering::TypeChosen);
    // activated is used rather than currentIndexChanged because the code sets indexes itself while
    // filling; it also fires when the user chooses the same entry again.
    connect(cbFielddescription, &QComboBox::activated, this, &TFrmRenumbering::DescriptionChosen);
}

void TFrmRenumbering::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmRenumbering::FormShow()
{
    ReadTypes();
    // Setting the index in ReadTypes does not emit activated, so the boxes below are filled by a
    // direct call.
    TypeChosen();
}

void TFrmRenumbering::ReadTypes()
{
    CbTstructNames->clear();
    TQuery q(nullptr, Db);
    q.SetSQL(QStringLiteral("select transid,transdesc from transdefmaster order by transdesc"));
    q.Open();
    // The description is what the user sees; the transid travels as the entry's data, where
    // TransId reads it.
    for (; !q.Eof(); q.Next())
        CbTstructNames->addItem(q.Fields(1).AsString(), q.Fields(0).AsString());
    // With no types the index is -1, and TypeChosen stops after emptying its boxes.
    CbTstructNames->setCurrentIndex(CbTstructNames->count() > 0 ? 0 : -1);
}

QString TFrmRenumbering::TransId() const
{
    // Without a current entry the data is invalid and this gives an empty text.
    return CbTstructNames->currentData().toString().trimmed();
}

// Empties everything that depends on the type before reading, so nothing of the former type
// remains when there is no type or no row.
void TFrmRenumbering::TypeChosen()
{
    cbFielddescription->clear();
    cbDateFields->clear();
    edfieldname->clear();
    cbPrefix->clear();
    if (CbTstructNames->currentIndex() < 0)
        return;
    TQuery q(nullptr, Db);
    q.SetSQL(QStringLiteral("select prefix,fieldname,description from sequence where lcase(trim(transtype))=:transid"));
    q.ParamByName(QStringLiteral("transid")).SetValue(TransId().toLower());
    q.Open();
    // A field with several prefixes has several SEQUENCE rows. Rows "INV/A" and "INV/B" with one
    // description give a single entry, which keeps the first row's field name; DescriptionChosen
    // lists the prefixes.
    for (; !q.Eof(); q.Next())
        if (cbFielddescription->findText(q.Fields(2).AsString()) < 0)
            cbFielddescription->addItem(q.Fields(2).AsString(), q.Fields(1).AsString());
    cbFielddescription->setCurrentIndex(cbFielddescription->count() > 0 ? 0 : -1);
    // Called directly for the same reason as in FormShow. It uses a query of its own, so q can be
    // reused below.
    DescriptionChosen();
    q.SetSQL(QStringLiteral("select name,caption from [parameters] where lcase(transid)=:transid and lcase(type)='d'"));
    q.ParamByName(QStringLiteral("transid")).SetValue(TransId().toLower());
    q.Open();
    for (; !q.Eof(); q.Next())
        cbDateFields->addItem(q.Fields(0).AsString());
}

// Copies the field name stored with the description and lists that field's prefixes for the type.
// Without a field name the prefix list stays empty.
void TFrmRenumbering::DescriptionChosen()
{
    cbPrefix->clear();
    edfieldname->setText(cbFielddescription->currentData().toString());
    if (edfieldname->text().isEmpty())
        return;
    TQuery q(nullptr, Db);
    q.SetSQL(QStringLiteral("select prefix from sequence where lcase(trim(transtype))=:transid and lcase(fieldname)=:f"));
    q.ParamByName(QStringLiteral("transid")).SetValue(TransId().toLower());
    q.ParamByName(QStringLiteral("f")).SetValue(edfieldname->text().toLower());
    q.Open();
    for (; !q.Eof(); q.Next())
        cbPrefix->addItem(q.Fields(0).AsString());
}

bool TFrmRenumbering::eventFilter(QObject *watched, QEvent *event)
{
    // On focus the new prefix starts as the chosen old one, ready to be edited, and replaces what
    // stood there. If the box is never entered it stays empty and is passed on so.
    if (watched == edNewprefix && event->type() == QEvent::FocusIn)
        edNewprefix->setText(cbPrefix->currentText());
    return QDialog::eventFilter(watched, event);
}

// Stops at the first failure and shows its message, so an empty box is reported before a bad date.
bool TFrmRenumbering::InputsComplete()
{
    if (cbDateFields->currentText().trimmed().isEmpty() || edstartno->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Can not be left empty"));
        return false;
    }
    if (!DateOf(Mefromdate->text()).isValid()) {
        ShowMessage(QStringLiteral("Invalid Date"));
        return false;
    }
    return true;
}

void TFrmRenumbering::btaddlinkClick()
{
    if (!InputsComplete())
        return;
    TfrmRenumberLink link(this);
    // The link form's engine needs the type and field before Open is called.
    link.Engine().TransId = TransId();
    link.Engine().FieldName = edfieldname->text();
    link.Open(QStringLiteral("show"));
}

void TFrmRenumbering::btnRenumClick()
{
    if (!InputsComplete())
        return;
    TfrmRenumberLink link(this);
    link.Engine().TransId = TransId();
    link.Engine().FieldName = edfieldname->text();
    // A false result skips the run, but the boxes are still emptied below.
    if (link.Open(QStringLiteral("hidden"))) {
        TRenumberRun run;
        run.TransId = TransId();
        run.FieldName = edfieldname->text();
        run.Prefix = cbPrefix->currentText();
        run.NewPrefix = edNewprefix->text();
        run.StartNo = edstartno->text();
        run.DateField = cbDateFields->currentText();
        run.FromDate = DateOf(Mefromdate->text());
        // Run blocks the event loop until it returns, so processEvents is what lets the bar and
        // panels repaint meanwhile.
        run.Progress = [this](int done, int total, const QString &status) {
            pbar->setRange(0, total);
            pbar->setValue(done);
            Panels[0]->setText(QStringLiteral("Status"));
            Panels[1]->setText(status);
            QCoreApplication::processEvents();
        };
        // Run's returned text and an exception's message are both shown, and either way control
        // goes on to the clean-up.
        try {
            ShowMessage(run.Run());
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
    }
    // Reached after a run, a failed run or a declined link form, but not after incomplete inputs,
    // which stay for correction. With the date field box now empty, InputsComplete refuses another
    // run until a type is chosen again.
    EmptyBoxes();
    ReadTypes();
}

// The starting number and the from-date are kept for the next run.
void TFrmRenumbering::EmptyBoxes()
{
    cbFielddescription->clear();
    edfieldname->clear();
    cbDateFields->clear();
    edNewprefix->clear();
    cbPrefix->clear();
}

void TFrmRenumbering::BitBtn3Click()
{
    close();
}

void ShowRenumbering()
{
    TFrmRenumbering window;
    CentreOnScreen(&window);
    window.exec();
}

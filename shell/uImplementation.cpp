/*
 * Edits a company's details in a tabbed dialog around a TCompanyEditor, which loads the starting
 * values and saves the result. Mode 0 makes a new company and mode 1 edits one; the Runtime
 * variant hides most fields and offers the data source, the Designer variant shows all tabs and
 * asks for confirmation. On first show FormShow clears the fields, loads and calls ShowValues; OK
 * collects them with Values, checks them and saves. The event filter keeps the name and the year
 * end dates in step with what the user enters.
 */
#include "shell/uImplementation.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The hourglass for the length of a scope.
class WaitCursor
{
public:
    // Override cursors stack in Qt, so each one set must be restored once; the destructor does
    // that on every way out of the scope, early returns included. With the flag off neither end
    // does anything.
    explicit WaitCursor(bool on) : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

// The object name is more than a label: btnOkClick finds the control to focus by it, so renaming
// one breaks that link.
QLineEdit *edit(QWidget *owner, const char *name, int maxLength)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QDateEdit *picker(QWidget *owner, const char *name)
{
    auto *d = new QDateEdit(owner);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(ShortDateFormat);
    return d;
}

QCheckBox *check(QWidget *owner, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, owner);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Sets both the role the widget paints its background with and Base, which covers plain windows as
// well as input fields. An unset skin colour changes neither.
void colour(QWidget *w, const QColor &c)
{
    SetRoleColour(w, w->backgroundRole(), c);
    SetRoleColour(w, QPalette::Base, c);
}

// An empty text clears the choice, and so does one missing from the list, because findText then
// returns -1. The list must therefore be filled first.
void selectText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text));
}

// Counterpart of selectText: no choice comes back as an empty string.
QString chosenText(const QComboBox *box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

// Keys that leave a picker or close the dialog still work where typing is dropped.
bool isNavigationKey(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

TfrmImplementation::TfrmImplementation(int mode, TCompanyEditor::Variant variant, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_variant(variant), m_editor(std::make_unique<TCompanyEditor>(mode, variant))
{
    setObjectName(QStringLiteral("TfrmImplementation"));
    setWindowTitle(variant == TCompanyEditor::Variant::Designer ? QStringLiteral("Create Project")
                                                                  : QStringLiteral("Create/Edit Company"));
    setModal(true);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcImplementation"));

    // Company Info
    auto *info = new QWidget;
    auto *infoForm = new QFormLayout(info);
    edtCompanyID = edit(info, "edtCompanyID", 15);
    // Lower case letters pass the validator because the textEdited handler below raises them.
    // Validators hold back typing only; setText from code is not checked.
    edtCompanyID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), edtCompanyID));
    edtCompanyName = edit(info, "edtCompanyName", 80);
    dtpFinYrStart = picker(info, "dtpFinYrStart");
    dtpFinYrEnd = picker(info, "dtpFinYrEnd");
    edtDateFormat = edit(info, "edtDateFormat", 15);
    edtDebitRepresentation = edit(info, "edtDebitRepresentation", 2);
    edtCreditRepresentation = edit(info, "edtCreditRepresentation", 2);
    cmbBaseCurrency1 = new QComboBox(info);
    cmbBaseCurrency1->setObjectName(QStringLiteral("cmbBaseCurrency1"));
    cmbBaseCurrency2 = new QComboBox(info);
    cmbBaseCurrency2->setObjectName(QStringLiteral("cmbBaseCurrency2"));
    cmbDataSource = new QComboBox(info);
    cmbDataSource->setObjectName(QStringLiteral("cmbDataSource"));
    // The order matters: index 1 is taken as the server choice in FormShow, ShowDataSourceRows and
    // Values.
    cmbDataSource->addItems({QStringLiteral("File"), QStringLiteral("PostgreSQL Server")});
    edtServerHost = edit(info, "edtServerHost", 255);
    edtServerPort = edit(info, "edtServerPort", 5);
    edtServerPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtServerPort));
    // ClearFields empties this field along with the others and puts the same port back, so a
    // changed default has to be changed in both places.
    edtServerPort->setText(QStringLiteral("5432"));
    edtServerDatabase = edit(info, "edtServerDatabase", 63);
    edtServerDatabase->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_]*")), edtServerDatabase));
    edtServerUser = edit(info, "edtServerUser", 63);
    edtServerPassword = edit(info, "edtServerPassword", 255);
    edtServerPassword->setEchoMode(QLineEdit::Password);
    infoForm->addRow(QStringLiteral("Company ID"), edtCompanyID);
    infoForm->addRow(QStringLiteral("Company Name"), edtCompanyName);
    infoForm->addRow(QStringLiteral("Fin. Year Start"), dtpFinYrStart);
    infoForm->addRow(QStringLiteral("Fin. Year End"), dtpFinYrEnd);
    infoForm->addRow(QStringLiteral("Date Format"), edtDateFormat);
    infoForm->addRow(QStringLiteral("Debit Representation"), edtDebitRepresentation);
    infoForm->addRow(QStringLiteral("Credit Representation"), edtCreditRepresentation);
    infoForm->addRow(QStringLiteral("Base Currency 1"), cmbBaseCurrency1);
    infoForm->addRow(QStringLiteral("Base Currency 2"), cmbBaseCurrency2);
    infoForm->addRow(QStringLiteral("Data Source"), cmbDataSource);
    infoForm->addRow(QStringLiteral("Server Host"), edtServerHost);
    infoForm->addRow(QStringLiteral("Server Port"), edtServerPort);
    infoForm->addRow(QStringLiteral("Database"), edtServerDatabase);
    infoForm->addRow(QStringLiteral("Server User"), edtServerUser);
    infoForm->addRow(QStringLiteral("Password"), edtServerPassword);
    tabs->addTab(info, QStringLiteral("Company Info"));

    // Address
    auto *address = new QWidget;
    auto *addressForm = new QFormLayout(address);
    edtAddress1 = edit(address, "edtAddress1", 100);
    edtAddress2 = edit(address, "edtAddress2", 100);
    edtCity = edit(address, "edtCity", 50);
    edtState = edit(address, "edtState", 50);
    edtPhoneNo = edit(address, "edtPhoneNo", 50);
    edtFaxNo = edit(address, "edtFaxNo", 50);
    edtDBankName = edit(address, "edtDBankName", 50);
    edtCountry = edit(address, "edtCountry", 50);
    edtEmailID = edit(address, "edtEmailID", 50);
    edtWebSite = edit(address, "edtWebSite", 50);
    addressForm->addRow(QStringLiteral("Address"), edtAddress1);
    addressForm->addRow(QString(), edtAddress2);
    addressForm->addRow(QStringLiteral("City"), edtCity);
    addressForm->addRow(QStringLiteral("State"), edtState);
    addressForm->addRow(QStringLiteral("Phone No"), edtPhoneNo);
    addressForm->addRow(QStringLiteral("Fax No"), edtFaxNo);
    addressForm->addRow(QStringLiteral("Bank Name"), edtDBankName);
    addressForm->addRow(QStringLiteral("Country"), edtCountry);
    addressForm->addRow(QStringLiteral("E-Mail"), edtEmailID);
    addressForm->addRow(QStringLiteral("Web Site"), edtWebSite);
    tabs->addTab(address, QStringLiteral("Address"));

    // Statutory Info
    auto *statutory = new QWidget;
    auto *statutoryForm = new QFormLayout(statutory);
    edtSSTNo = edit(statutory, "edtSSTNo", 25);
    edtCSTNo = edit(statutory, "edtCSTNo", 25);
    edtPanNo = edit(statutory, "edtPanNo", 25);
    edtExciseNo = edit(statutory, "edtExciseNo", 25);
    edtPFNo = edit(statutory, "edtPFNo", 25);
    edtESINo = edit(statutory, "edtESINo", 25);
    edtPTaxNo = edit(statutory, "edtPTaxNo", 25);
    dtpSSTDate = picker(statutory, "dtpSSTDate");
    dtpCSTDate = picker(statutory, "dtpCSTDate");
    chkSSTDate = check(statutory, "chkSSTDate", QString());
    chkCSTDate = check(statutory, "chkCSTDate", QString());
    chkPFApplicable = check(statutory, "chkPFApplicable", QStringLiteral("PF Applicable"));
    chkESIApplicable = check(statutory, "chkESIApplicable", QStringLiteral("ESI Applicable"));
    chkPTaxApplicable = check(statutory, "chkPTaxApplicable", QStringLiteral("P.Tax Applicable"));
    // Puts a tick box in front of its date in one row. A date picker cannot be empty, so the box
    // carries separately whether the date is ticked.
    auto datedRow = [&](QCheckBox *box, QDateEdit *date) {
        auto *row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(date, 1);
        return row;
    };
    statutoryForm->addRow(QStringLiteral("S.S.T. No"), edtSSTNo);
    statutoryForm->addRow(QStringLiteral("S.S.T. Date"), datedRow(chkSSTDate, dtpSSTDate));
    statutoryForm->addRow(QStringLiteral("C.S.T. No"), edtCSTNo);
    statutoryForm->addRow(QStringLiteral("C.S.T. Date"), datedRow(chkCSTDate, dtpCSTDate));
    statutoryForm->addRow(QStringLiteral("PAN No"), edtPanNo);
    statutoryForm->addRow(QStringLiteral("Excise No"), edtExciseNo);
    statutoryForm->addRow(QStringLiteral("PF No"), edtPFNo);
    statutoryForm->addRow(QStringLiteral("ESI No"), edtESINo);
    statutoryForm->addRow(QStringLiteral("P.Tax No"), edtPTaxNo);
    statutoryForm->addRow(chkPFApplicable);
    statutoryForm->addRow(chkESIApplicable);
    statutoryForm->addRow(chkPTaxApplicable);
    grpDualFinYear = new QGroupBox(QStringLiteral("      Dual Fin Year"), statutory);
    grpDualFinYear->setObjectName(QStringLiteral("grpDualFinYear"));
    auto *dualForm = new QFormLayout(grpDualFinYear);
    chkDualFinYear = check(grpDualFinYear, "chkDualFinYear", QStringLiteral("Dual Fin Year"));
    dtpDualFinYrStart = picker(grpDualFinYear, "dtpDualFinYrStart");
    dtpDualFinYrEnd = picker(grpDualFinYear, "dtpDualFinYrEnd");
    lblDualFinYrStart = new QLabel(QStringLiteral("Start"), grpDualFinYear);
    lblDualFinYrStart->setObjectName(QStringLiteral("lblDualFinYrStart"));
    lblDualFinYeEnd = new QLabel(QStringLiteral("End"), grpDualFinYear);
    lblDualFinYeEnd->setObjectName(QStringLiteral("lblDualFinYeEnd"));
    dualForm->addRow(chkDualFinYear);
    dualForm->addRow(lblDualFinYrStart, dtpDualFinYrStart);
    dualForm->addRow(lblDualFinYeEnd, dtpDualFinYrEnd);
    statutoryForm->addRow(grpDualFinYear);
    grpDualFinYear->setVisible(false);   // never shown
    tabs->addTab(statutory, QStringLiteral("Statutory Info"));

    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cance&l"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setVisible(false);   // takes no part
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnDelete);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmImplementation::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmImplementation::btnCancelClick);
    connect(chkDualFinYear, &QCheckBox::clicked, this, &TfrmImplementation::chkDualFinYearClick);
    // Connected only after the list was filled, so adding the items does not trigger it.
    connect(cmbDataSource, &QComboBox::currentIndexChanged, this, &TfrmImplementation::ShowDataSourceRows);
    // Upper case as typed; OK only with an identifier.
    connect(edtCompanyID, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText moves the cursor to the end, so its place is kept and restored; otherwise typing
        // in the middle of an identifier would jump. setText does not emit textEdited, so the
        // handler does not call itself.
        const int cursor = edtCompanyID->cursorPosition();
        edtCompanyID->setText(text.toUpper());
        edtCompanyID->setCursorPosition(cursor);
    });
    // textChanged also fires for changes made by code, so the button follows values filled in by
    // ShowValues and not just typing. Blanks alone do not enable it.
    connect(edtCompanyID, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnOk->setEnabled(!text.trimmed().isEmpty()); });
    // These are the controls whose focus and key events eventFilter acts on; a new case there
    // needs its control added here.
    for (QObject *o : {static_cast<QObject *>(edtCompanyID), static_cast<QObject *>(dtpFinYrStart),
                       static_cast<QObject *>(dtpFinYrEnd), static_cast<QObject *>(dtpDualFinYrStart),
                       static_cast<QObject *>(dtpDualFinYrEnd)})
        o->installEventFilter(this);
}

TfrmImplementation::~TfrmImplementation() = default;

void TfrmImplementation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events after being hidden, and running FormShow again would
    // wipe what the user has entered.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

// Prepares the dialog in a fixed order: hide what the variant does not offer, clear, load, fill
// the currency lists, show the values, then enable controls by mode. The later steps read what the
// earlier ones put into the controls.
void TfrmImplementation::FormShow()
{
    const bool runtime = m_variant == TCompanyEditor::Variant::Runtime;
    edtCompanyID->setFocus();
    if (runtime) {
        // Tabs 1 and 2 are Address and Statutory Info, by the order they were added. Their
        // controls still exist and are still filled and read, so loaded values pass through to
        // Save unseen.
        tabs->setTabVisible(1, false);
        tabs->setTabVisible(2, false);
        for (QWidget *w : {static_cast<QWidget *>(edtDateFormat), static_cast<QWidget *>(edtDebitRepresentation),
                           static_cast<QWidget *>(edtCreditRepresentation), static_cast<QWidget *>(cmbBaseCurrency1),
                           static_cast<QWidget *>(cmbBaseCurrency2)}) {
            // Hiding the form row takes the label away with the field. The cast relies on the
            // page's layout being a QFormLayout.
            auto *form = static_cast<QFormLayout *>(w->parentWidget()->layout());
            form->setRowVisible(w, false);
        }
        SetSkin();
    }
    ClearFields();
    ShowDataSourceRows();

    bool loaded = false;
    // A load that throws and one that returns false end the same way, with the dialog closing;
    // only the exception shows a message here.
    try {
        loaded = m_editor->Load();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    if (!loaded) {
        // This runs inside the show event, before exec() has entered its own event loop. The
        // queued call waits for that loop, which the rejection can then end.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    // The currencies go in before ShowValues, which can select only texts already in the lists.
    cmbBaseCurrency1->addItems(m_editor->Currencies());
    cmbBaseCurrency2->addItems(m_editor->Currencies());
    ShowValues(m_editor->Initial());
    // Set directly because textChanged stays silent when the identifier was empty and remains
    // empty, which would leave the button enabled.
    btnOk->setEnabled(!edtCompanyID->text().trimmed().isEmpty());

    // The identifier and the start of the year can be entered only for a new company; an edit
    // shows them locked.
    edtCompanyID->setEnabled(m_mode == 0);
    dtpFinYrStart->setEnabled(edtCompanyID->isEnabled());
    // The data source is chosen when the company is made; an edit shows where the company lives.
    cmbDataSource->setCurrentIndex(m_editor->EditsServerCompany() ? 1 : 0);
    cmbDataSource->setEnabled(m_mode == 0);
    ShowDataSourceRows();
    if (m_mode == 1) {
        // A dual year once recorded is not changed here.
        SetDualControlsEnabled(!chkDualFinYear->isChecked());
        chkDualFinYear->setEnabled(!chkDualFinYear->isChecked());
    } else {
        SetDualControlsEnabled(chkDualFinYear->isChecked());
    }
}

void TfrmImplementation::ShowDataSourceRows()
{
    auto *form = static_cast<QFormLayout *>(cmbDataSource->parentWidget()->layout());
    // The server rows need three things at once: the Runtime variant, a new company and index 1.
    // Choosing "File" hides them, and an edited server company shows index 1 but no connection
    // fields.
    const bool offered = m_variant == TCompanyEditor::Variant::Runtime;
    form->setRowVisible(cmbDataSource, offered);
    const bool server = offered && m_mode == 0 && cmbDataSource->currentIndex() == 1;
    for (QWidget *w : {static_cast<QWidget *>(edtServerHost), static_cast<QWidget *>(edtServerPort),
                       static_cast<QWidget *>(edtServerDatabase), static_cast<QWidget *>(edtServerUser),
                       static_cast<QWidget *>(edtServerPassword)})
        form->setRowVisible(w, server);
}

void TfrmImplementation::SetSkin()
{
    const TSkin &skin = Skin();
    colour(this, skin.FormColor);
    // The search reaches all levels and also finds the line edit inside each date picker. Those
    // are skipped here, as the pickers get their colour in their own loop below.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!qobject_cast<QDateEdit *>(e->parentWidget()))
            colour(e, skin.InputBoxColor);
    for (QComboBox *c : findChildren<QComboBox *>())
        colour(c, skin.InputBoxColor);
    for (QDateEdit *d : findChildren<QDateEdit *>())
        colour(d, skin.InputBoxColor);
}

// Empties the text fields and then restores the defaults. Tick boxes, dates and combo boxes are
// not touched; ShowValues sets them afterwards.
void TfrmImplementation::ClearFields()
{
    // The inner line edit of a date picker is left out, since clearing it would blank the date
    // shown.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!qobject_cast<QDateEdit *>(e->parentWidget()))
            e->clear();
    // ShowValues writes none of the server fields, so this port is what the user sees for a new
    // company. The three defaults after it are replaced by the loaded values.
    edtServerPort->setText(QStringLiteral("5432"));
    edtDateFormat->setText(ShortDateFormat);
    edtDebitRepresentation->setText(QStringLiteral("Db"));
    edtCreditRepresentation->setText(QStringLiteral("Cr"));
}

void TfrmImplementation::ShowValues(const TCompanyValues &v)
{
    edtCompanyID->setText(v.CompanyId.toUpper());
    edtCompanyName->setText(v.CompanyName);
    // An invalid date leaves the picker on the date it already had, so a missing date in the
    // record never shows as empty.
    auto date = [](QDateEdit *picker, const QDate &d) {
        if (d.isValid())
            picker->setDate(d);
    };
    date(dtpFinYrStart, v.FinYrStart);
    date(dtpFinYrEnd, v.FinYrEnd);
    date(dtpDualFinYrStart, v.DualFinYrStart);
    date(dtpDualFinYrEnd, v.DualFinYrEnd);
    date(dtpSSTDate, v.SSTDate);
    date(dtpCSTDate, v.CSTDate);
    chkSSTDate->setChecked(v.SSTDateChecked);
    chkCSTDate->setChecked(v.CSTDateChecked);
    selectText(cmbBaseCurrency1, v.BaseCurrency1);
    selectText(cmbBaseCurrency2, v.BaseCurrency2);
    edtDateFormat->setText(v.DateFormat);
    edtDebitRepresentation->setText(v.DebitRep);
    edtCreditRepresentation->setText(v.CreditRep);
    edtAddress1->setText(v.Address1);
    edtAddress2->setText(v.Address2);
    edtCity->setText(v.City);
    edtState->setText(v.State);
    edtPhoneNo->setText(v.PhoneNo);
    edtFaxNo->setText(v.FaxNo);
    edtDBankName->setText(v.DBankName);
    edtCountry->setText(v.Country);
    edtEmailID->setText(v.EmailID);
    edtWebSite->setText(v.WebSite);
    edtSSTNo->setText(v.SSTNo);
    edtCSTNo->setText(v.CSTNo);
    edtPanNo->setText(v.PanNo);
    edtExciseNo->setText(v.ExciseNo);
    edtPFNo->setText(v.PFNo);
    edtESINo->setText(v.ESINo);
    edtPTaxNo->setText(v.PTaxNo);
    chkDualFinYear->setChecked(v.DualFinYear);
    chkESIApplicable->setChecked(v.ESIApplicable);
    chkPFApplicable->setChecked(v.PFApplicable);
    chkPTaxApplicable->setChecked(v.PTaxApplicable);
}

// Gathers every field into one record, hidden ones included. Texts are passed on as they stand,
// without trimming, and the pickers always supply some date, so the tick box flags travel beside
// the dates.
TCompanyValues TfrmImplementation::Values() const
{
    TCompanyValues v;
    v.CompanyId = edtCompanyID->text();
    v.CompanyName = edtCompanyName->text();
    v.FinYrStart = dtpFinYrStart->date();
    v.FinYrEnd = dtpFinYrEnd->date();
    v.DateFormat = edtDateFormat->text();
    v.DebitRep = edtDebitRepresentation->text();
    v.CreditRep = edtCreditRepresentation->text();
    v.BaseCurrency1 = chosenText(cmbBaseCurrency1);
    v.BaseCurrency2 = chosenText(cmbBaseCurrency2);
    v.Address1 = edtAddress1->text();
    v.Address2 = edtAddress2->text();
    v.City = edtCity->text();
    v.State = edtState->text();
    v.PhoneNo = edtPhoneNo->text();
    v.FaxNo = edtFaxNo->text();
    v.DBankName = edtDBankName->text();
    v.Country = edtCountry->text();
    v.EmailID = edtEmailID->text();
    v.WebSite = edtWebSite->text();
    v.SSTNo = edtSSTNo->text();
    v.CSTNo = edtCSTNo->text();
    v.PanNo = edtPanNo->text();
    v.ExciseNo = edtExciseNo->text();
    v.PFNo = edtPFNo->text();
    v.ESINo = edtESINo->text();
    v.PTaxNo = edtPTaxNo->text();
    v.SSTDate = dtpSSTDate->date();
    v.CSTDate = dtpCSTDate->date();
    v.SSTDateChecked = chkSSTDate->isChecked();
    v.CSTDateChecked = chkCSTDate->isChecked();
    v.PFApplicable = chkPFApplicable->isChecked();
    v.ESIApplicable = chkESIApplicable->isChecked();
    v.PTaxApplicable = chkPTaxApplicable->isChecked();
    v.DualFinYear = chkDualFinYear->isChecked();
    v.DualFinYrStart = dtpDualFinYrStart->date();
    v.DualFinYrEnd = dtpDualFinYrEnd->date();
    // Must match the condition under which ShowDataSourceRows reveals the server rows. In mode 1
    // it is false even for a server company, where index 1 only shows where the company lives.
    v.OnServer = m_variant == TCompanyEditor::Variant::Runtime && m_mode == 0 && cmbDataSource->currentIndex() == 1;
    // The connection fields are copied whether or not a server was chosen; OnServer tells them
    // apart from leftovers such as the default port.
    v.Host = edtServerHost->text();
    v.Port = edtServerPort->text();
    v.Database = edtServerDatabase->text();
    v.User = edtServerUser->text();
    v.Password = edtServerPassword->text();
    return v;
}

void TfrmImplementation::SetDualControlsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(lblDualFinYrStart), static_cast<QWidget *>(lblDualFinYeEnd),
                       static_cast<QWidget *>(dtpDualFinYrStart), static_cast<QWidget *>(dtpDualFinYrEnd)})
        w->setEnabled(enabled);
}

void TfrmImplementation::chkDualFinYearClick()
{
    SetDualControlsEnabled(chkDualFinYear->isChecked());
}

// Runs when focus really leaves the identifier. With "ABC" on entry and "abc" as the name,
// changing the identifier to "XYZ" makes the name "XYZ"; a name of "Abc Traders" would stay. On a
// new company both start empty, so the name takes the first identifier.
void TfrmImplementation::edtCompanyIDExit()
{
    // The name follows the identifier until the user types another name.
    if (IdOnEnter.trimmed().toUpper() == edtCompanyName->text().trimmed().toUpper())
        edtCompanyName->setText(edtCompanyID->text());
    // The message only informs: the text stays and focus moves on.
    if (CompanyExists(edtCompanyID->text().trimmed()))
        ShowMessage(QStringLiteral("Company already exists."));
}

// Returning true swallows an event, which happens only to dropped key presses; everything else
// still reaches the control after the work done here.
bool TfrmImplementation::eventFilter(QObject *watched, QEvent *event)
{
    // Focus changes caused by a popup are ignored for all these controls. Without that, closing
    // the calendar of an end picker would count as entering it and overwrite the date just picked.
    const QEvent::Type type = event->type();
    if (watched == edtCompanyID) {
        // The identifier is remembered on entry for the comparison in edtCompanyIDExit. Switching
        // to another window or opening the context menu is not leaving the field, so neither
        // renames the company nor brings up the message.
        if (type == QEvent::FocusIn)
            IdOnEnter = edtCompanyID->text();
        else if (type == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason
                 && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            edtCompanyIDExit();
    } else if (watched == dtpFinYrStart || watched == dtpDualFinYrStart) {
        // Start dates are picked from the calendar only.
        if (type == QEvent::KeyPress && !isNavigationKey(static_cast<QKeyEvent *>(event)))
            return true;
        // Unlike for the identifier, switching to another window counts as leaving here; it merely
        // works out the end date again.
        const bool leaves = type == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
        // Only key presses are dropped, so a release still arrives and refreshes the end date.
        // This replaces an end date the user had picked.
        if (watched == dtpFinYrStart && (type == QEvent::KeyRelease || leaves))
            dtpFinYrEnd->setDate(MonthEndAfter(11, dtpFinYrStart->date()));
        // The dual year end follows on key release only; otherwise it is refreshed when its own
        // picker is entered.
        if (watched == dtpDualFinYrStart && type == QEvent::KeyRelease)
            dtpDualFinYrEnd->setDate(DualYearEnd(dtpDualFinYrStart->date()));
    } else if (type == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // Entering an end picker resets it from its start.
        if (watched == dtpFinYrEnd)
            dtpFinYrEnd->setDate(MonthEndAfter(11, dtpFinYrStart->date()));
        else if (watched == dtpDualFinYrEnd)
            dtpDualFinYrEnd->setDate(DualYearEnd(dtpDualFinYrStart->date()));
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmImplementation::btnOkClick()
{
    const bool runtime = m_variant == TCompanyEditor::Variant::Runtime;
    // Declared outside the block so that the hourglass is gone before the dialog closes.
    TCompanyEditor::Outcome outcome;
    {
        WaitCursor wait(runtime);
        if (runtime) {
            // Both buttons are off while the values are checked and saved, so neither can be
            // pressed a second time. Each Runtime path out of the block has to switch them on
            // again.
            btnOk->setEnabled(false);
            btnCancel->setEnabled(false);
        }
        // One copy is both checked and saved, so what is stored is what passed the check.
        const TCompanyValues values = Values();
        const TCompanyRefusal refusal = CheckCompanyValues(values);
        // An empty message means the values were accepted.
        if (!refusal.Message.isEmpty()) {
            ShowMessage(refusal.Message);
            // The control is looked up by object name. It gets the focus only if it would be
            // visible in the dialog, which rules out hidden rows and pages that are not in front.
            if (auto *control = findChild<QWidget *>(refusal.FocusControl); control && control->isVisibleTo(this))
                control->setFocus();
            btnOk->setEnabled(true);
            btnCancel->setEnabled(true);
            return;
        }
        // Only the Designer variant asks, and its buttons were never disabled, so answering no can
        // return directly with the entries kept.
        if (!runtime && MessageDlg(QStringLiteral("Are you sure the information entered is correct?"), TMsgDlgType::mtConfirmation,
                                   mbYes | mbNo) != mrYes)
            return;
        outcome = m_editor->Save(values);
        btnOk->setEnabled(true);
        btnCancel->setEnabled(true);
    }
    // Every outcome but Failed closes the dialog; after a failure it stays open with the entries
    // for another try.
    if (outcome != TCompanyEditor::Outcome::Failed)
        accept();
}

void TfrmImplementation::btnCancelClick()
{
    reject();
}

// Runs the dialog modally without a parent. It frees itself on closing, so the pointer is dead
// after exec() and no result is handed back.
static void showEditor(int mode, TCompanyEditor::Variant variant)
{
    auto *dialog = new TfrmImplementation(mode, variant);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

void ShowCompanyEditor(int mode)
{
    showEditor(mode, TCompanyEditor::Variant::Runtime);
}

void ShowCreateProject()
{
    // A project is always new here, hence the fixed mode 0.
    showEditor(0, TCompanyEditor::Variant::Designer);
}

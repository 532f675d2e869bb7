/*
 * Builds a modal dialog that collects a start and an end date and runs the requirements engine on
 * them inside the button's click handler. The handler wires the engine's status callback to the
 * text box before it calls Run(), so texts arrive while the run is under way.
 * RegisterMRPRunHandler ties ShowMRPRun to an option name, whose string argument is ignored.
 */
#include "accounting/ui/uCallMRPWindow.h"

#include "accounting/uMRPRun.h"
#include "foundation/UPDM.h"
#include "foundation/uDispatch.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCallMRP::TfrmCallMRP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCallMRP"));
    setWindowTitle(QStringLiteral("MRP RUN"));
    resize(420, 320);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Both date fields start at today, so an untouched dialog runs for a single day.
    auto date = [&](const char *name, const char *caption) {
        auto *edit = new QDateEdit(Clock::today(), this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setCalendarPopup(true);
        form->addRow(QString::fromLatin1(caption), edit);
        return edit;
    };
    StartDate = date("StartDate", "Start date");
    EndDate = date("EndDate", "End date");
    layout->addLayout(form);
    btnRun = new QPushButton(QStringLiteral("&Run"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    layout->addWidget(btnRun);
    auto *status = new QLabel(QStringLiteral("Status"), this);
    status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(status);
    StatusBox = new QPlainTextEdit(this);
    StatusBox->setObjectName(QStringLiteral("StatusBox"));
    StatusBox->setReadOnly(true);
    layout->addWidget(StatusBox);
    connect(btnRun, &QPushButton::clicked, this, &TfrmCallMRP::btnRunClick);
}

void TfrmCallMRP::btnRunClick()
{
    StatusBox->clear();
    // The engine lives for this click only, whether or not the run failed.
    TMRPRun run;
    // Without a TPDM instance the engine keeps the database name it was constructed with.
    if (TPDM *pdm = TPDM::Instance())
        run.DatabaseName = pdm->DatabaseName;
    run.StartDate = StartDate->date();
    run.EndDate = EndDate->date();
    // Run() holds the GUI thread until it returns, so repaint() draws each text at once; a queued
    // update would show up after the run.
    run.OnStatus = [this](const QString &text) {
        StatusBox->appendPlainText(text);
        StatusBox->repaint();
    };
    try {
        run.Run();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void ShowMRPRun()
{
    TfrmCallMRP dialog;
    CentreOnScreen(&dialog);
    dialog.exec();
}

void RegisterMRPRunHandler()
{
    RegisterOptionHandler(QStringLiteral("ShowMRPRun"), [](const QString &) { ShowMRPRun(); });
}

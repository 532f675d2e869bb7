/*
 * Shows messages, questions, input boxes and file choices as modal Qt dialogs and hands the
 * answers back as mr codes, strings or a bool. Each dialog takes its parent from parentWindow, and
 * the message and input boxes pass through centreOnScreen before exec. MessageDlg uses the Buttons
 * table in both directions: to add the buttons asked for and to turn the clicked one into its
 * result. The two file name dialogs pass their filter through QtFilter first.
 */
#include "platform/ui/DialogsWindow.h"

#include "platform/ui/TFrmDirectrySelectForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

namespace {

// An open modal dialog comes before the active window, so a box raised from a dialog belongs to
// that dialog and not to a window it blocks. The answer is null when no window of the program is
// active, and the box then has no parent.
QWidget *parentWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Message boxes open in the middle of the screen, whichever window is active (the main bar is docked at the top),
// with a title and a close button but nothing to minimise or maximise; they stay on top, so a window that does
// (the trace window) never covers them.
void centreOnScreen(QDialog &box)
{
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                       | Qt::WindowStaysOnTopHint);
    // The frame's size is known only once the box is shown, so the move waits for the event loop
    // that exec starts. The box is also the timer's context: if it is destroyed first, the call is
    // dropped along with the reference it captured.
    QTimer::singleShot(0, &box, [&box] {
        const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // The frame includes the title bar, and move places the frame's corner. A 400 by 200 frame
        // on a 1920 by 1080 area lands at 760, 440.
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    });
}

QString applicationTitle()
{
    return QApplication::applicationDisplayName();
}

// One row ties a button flag to Qt's button and to the code returned for it.
struct ButtonMap
{
    int button;
    QMessageBox::StandardButton standard;
    int result;
};

// mbAll has no row here: MessageDlg makes that button by hand and checks for it separately.
const ButtonMap Buttons[] = {
    {mbYes, QMessageBox::Yes, mrYes},           {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},              {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},     {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},  {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll}, {mbHelp, QMessageBox::Help, mrNone},
};

} // namespace

void DialogsWindow::ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parentWindow());
    centreOnScreen(box);
    box.exec();
}

int DialogsWindow::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = applicationTitle();
    switch (type) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; title = QStringLiteral("Warning"); break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; title = QStringLiteral("Error"); break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; title = QStringLiteral("Information"); break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; title = QStringLiteral("Confirm"); break;
    case TMsgDlgType::mtCustom: break;
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parentWindow());
    for (const ButtonMap &b : Buttons)
        if (buttons & b.button)
            box.addButton(b.standard);
    QPushButton *all = (buttons & mbAll) ? box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole) : nullptr;
    // A set without any known button still gets OK, so the box can be answered; that click returns
    // mrOk.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    centreOnScreen(box);
    box.exec();

    // The All button is not a standard one, so it must be recognised before the table is searched.
    // The test for null matters: without it, a box closed with no button clicked would match an
    // All button that was never made.
    if (all && box.clickedButton() == all)
        return mrAll;
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const ButtonMap &b : Buttons)
        if (b.standard == clicked)
            return b.result;
    return (buttons & mbCancel) ? mrCancel : mrNone;   // closed with Escape or the title bar
}

bool DialogsWindow::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog input(parentWindow());
    input.setWindowTitle(caption);
    input.setLabelText(prompt);
    input.setTextValue(value);
    centreOnScreen(input);
    // A cancelled box leaves value as the caller passed it.
    if (input.exec() != QDialog::Accepted)
        return false;
    value = input.textValue();
    return true;
}

QString DialogsWindow::OpenFileName(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), title, folder, QtFilter(filter));
}

QString DialogsWindow::SaveFileName(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), title, folder, QtFilter(filter));
}

QString DialogsWindow::SelectDirectory(const QString &title, const QString &startFolder)
{
    TFrmDirectrySelectForm form(parentWindow(), title, startFolder);
    return form.Execute();
}

void DialogsWindow::Beep()
{
    QApplication::beep();
}

QString DialogsWindow::QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions and patterns come in pairs; a last description without patterns is not read.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "Logs (*.log)|*.log; *.txt" gives the description "Logs" and then "Logs (*.log *.txt)".
        QString description = parts[i].trimmed();
        // A description that already shows its patterns in brackets keeps them only once.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // As a Qt pattern, *.* asks for a dot in the name and can pass over files without an
            // extension; * takes them all.
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        if (patterns.isEmpty())
            continue;
        // A blank description is replaced by its patterns, so "|*.txt" gives "*.txt (*.txt)". Both
        // values are filled in by one arg call, so a %2 inside a description stays as it is.
        filters << QStringLiteral("%1 (%2)").arg(description.isEmpty() ? patterns.join(QLatin1Char(' ')) : description,
                                                 patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

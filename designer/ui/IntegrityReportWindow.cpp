/*
 * Collects the lines of a check in a read-only text box and offers to save them when the window
 * closes. Lines arrive through AddLine; the dialog's closing then passes through done, which
 * decides whether the text is written and whether the window may go.
 */
#include "designer/ui/IntegrityReportWindow.h"

#include "platform/Dialogs.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

TIntegrityReportWindow::TIntegrityReportWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIntegrityCheck"));
    setWindowTitle(QStringLiteral("Integrity Check"));
    reReport = new QTextEdit(this);
    reReport->setObjectName(QStringLiteral("reReport"));
    reReport->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(reReport);
    const QRect screen = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->geometry();
    // On a screen of 1920 by 1080 this gives 1746 by 540, as 1920 / 1.1 = 1745.45 is rounded up.
    resize(int(std::ceil(screen.width() / 1.1)), int(std::ceil(screen.height() / 2.0)));
    move(screen.center() - rect().center());
}

void TIntegrityReportWindow::AddLine(const QString &text, bool centred)
{
    reReport->append(text);
    reReport->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
}

void TIntegrityReportWindow::done(int result)
{
    // QDialog sends accept, reject and the close button through done, so the question is asked
    // here for each of them. Returning without the base call keeps the window open.
    const int answer = MessageDlg(QStringLiteral("Do you want to save this message?"), TMsgDlgType::mtConfirmation,
                                  mbYes | mbNo | mbCancel);
    if (answer == mrCancel)
        return;
    if (answer == mrYes) {
        const QString file = Dialogs::instance().SaveFileName(QStringLiteral("SaveDlg"), QString(),
                                                              QStringLiteral("Text files|*.txt|All files|*.*"));
        if (!file.isEmpty()) {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                ShowMessage(QStringLiteral("Unable to write %1.").arg(file));
                // After a failed write the window stays open, so the lines are not lost and
                // another file can be tried.
                return;
            }
            out.write(reReport->toPlainText().toUtf8() + '\n');
        }
    }
    QDialog::done(result);
}

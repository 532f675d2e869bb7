/*
 * Shows the progress of one save in three status bars, with a message list that a button folds out
 * below them. The writer calls in through ISaveProgress while the save is still running.
 * AddMessage, ShowDocumentName and ShowStatus therefore repaint at once instead of waiting for the
 * event loop. ShowModal then keeps the window up until the user closes it.
 */
#include "designer/ui/UMessage.h"

#include "designer/Terminology.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {

QStatusBar *MakeBar(QWidget *parent, const char *name, std::initializer_list<int> widths, QList<QLabel *> &panels)
{
    auto *bar = new QStatusBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(40);
    bar->setContentsMargins(5, 5, 5, 5);
    int i = 0;
    for (int width : widths) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("%1Panel%2").arg(QLatin1String(name)).arg(i++));
        panel->setMinimumWidth(width);
        // i was already raised while naming the panel, so it equals the count just for the last
        // one, which takes the spare width. With {200, 50} the first panel sees 1 and gets stretch
        // 0, the second sees 2 and gets stretch 1.
        bar->addWidget(panel, i == int(widths.size()) ? 1 : 0);
        panels << panel;
    }
    return bar;
}

} // namespace

TFrmMessage::TFrmMessage(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmMessage"));
    SBar = MakeBar(this, "SBar", {50}, SBarPanels);
    SBar2 = MakeBar(this, "SBar2", {200, 50}, SBar2Panels);
    SBar3 = MakeBar(this, "SBar3", {50}, SBar3Panels);
    DetailBtn = new QPushButton(QStringLiteral(">>"), this);
    DetailBtn->setObjectName(QStringLiteral("DetailBtn"));
    connect(DetailBtn, &QPushButton::clicked, this, &TFrmMessage::DetailBtnClick);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    MessageList = new QPlainTextEdit(this);
    MessageList->setObjectName(QStringLiteral("MessageList"));
    MessageList->setReadOnly(true);

    // Placed as the window's fixed frame: at height 217 the message list lies below its lower edge.
    SBar->setGeometry(0, 0, 409, 40);
    SBar2->setGeometry(0, 40, 409, 40);
    SBar3->setGeometry(0, 80, 409, 40);
    DetailBtn->setGeometry(8, 130, 40, 25);
    Button1->setGeometry(326, 130, 75, 25);
    MessageList->setGeometry(8, 175, 393, 230);
    resize(409, 217);
}

void TFrmMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    resize(409, 217);
}

void TFrmMessage::AddMessage(const QString &text)
{
    // Just the first known error is compared, ignoring case and as a whole text. The empty test
    // must come first, because first() needs a non-empty list.
    if (!KnownErrors.isEmpty() && text.compare(KnownErrors.first(), Qt::CaseInsensitive) == 0) {
        MessageList->appendPlainText(QStringLiteral("Unique Constraint Vialated."));
        MessageList->appendPlainText(QStringLiteral("Transid , TransDesc should be unique."));
    } else {
        MessageList->appendPlainText(text);
    }
    repaint();
}

void TFrmMessage::ShowDocumentName(const QString &name)
{
    SBarPanels[0]->setText(TermEDoc + QStringLiteral(" Name    :    ") + name);
    repaint();
}

void TFrmMessage::ShowStatus(const QString &status, const QString &detail, const QString &message)
{
    SBar2Panels[0]->setText(status);
    SBar2Panels[1]->setText(detail);
    SBar3Panels[0]->setText(QString(32, u' ') + message);
    repaint();
}

void TFrmMessage::ClearMessages()
{
    MessageList->clear();
}

void TFrmMessage::Show()
{
    show();
}

void TFrmMessage::ShowModal()
{
    // Qt applies a change of modality only at the next show, so a window that is already visible
    // has to be hidden before exec().
    if (isVisible())
        hide();   // shown again as a modal window, for the user to read and close
    exec();
}

void TFrmMessage::DetailBtnClick()
{
    move(x(), 82);
    // Any height below 417 grows to 417, so a window dragged to 300 unfolds as well. The list ends
    // at 175 + 230 = 405 and then fits completely.
    resize(409, height() < 417 ? 417 : 217);
}

#include "moc_UMessage.cpp"

/*
 * Lets the user edit a multi-line text held in Text. Each show copies Text into the editor,
 * dropping edits that were not accepted, and only Ok copies the editor back, so the caller sets
 * Text before showing the dialog.
 */
#include "inspector/uDefineExpressionSet.h"

#include "platform/ui/Guard.h"

#include <QPlainTextEdit>
#include <QPushButton>

TfrmDefineExpressionSet::TfrmDefineExpressionSet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDefineExpressionSet"));
    setWindowTitle(QStringLiteral("Define Expresion Set"));
    memExpressionSet = new QPlainTextEdit(this);
    memExpressionSet->setObjectName(QStringLiteral("memExpressionSet"));
    memExpressionSet->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] {
        Cancelled = false;
        Text = memExpressionSet->toPlainText();
        accept();
    }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] {
        Cancelled = true;
        reject();
    }));
    resize(696, 480);
}

void TfrmDefineExpressionSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        memExpressionSet->setPlainText(Text);
        memExpressionSet->setFocus();
    });
}

// At 696 by 480 the buttons start at y 444, the editor is 438 high, and Ok and Cancel stand at x
// 520 and 608. qMax keeps the editor's height from going negative in a very low window.
void TfrmDefineExpressionSet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int buttonTop = height() - 36;
    memExpressionSet->setGeometry(0, 0, width(), qMax(0, buttonTop - 6));
    btnCancel->setGeometry(width() - 88, buttonTop, 80, 28);
    btnOk->setGeometry(width() - 176, buttonTop, 80, 28);
}

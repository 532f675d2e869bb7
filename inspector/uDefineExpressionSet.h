#pragma once
// "Define Expresion Set": the event script of a document or an IView as free text. "&Ok" keeps the edited text,
// "&Cancel" marks the dialog cancelled; closing it by its border keeps the text it was given.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmDefineExpressionSet : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDefineExpressionSet(QWidget *parent = nullptr);

    QPlainTextEdit *memExpressionSet = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    QString Text;
    bool Cancelled = false;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#pragma once
// TPrintDocBarCodefrm ("... - Bar Code Specifications"): the bar-code format of a print format, a template of field
// placeholders one per line, with the folder and the extension of the data files the runtime writes from it. The
// format changes only on "&Ok", after the folder was found.
#include <QDialog>

class PrintFormat;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TPrintDocBarCodefrm : public QDialog
{
    Q_OBJECT
public:
    TPrintDocBarCodefrm(PrintFormat &format, QWidget *parent = nullptr);

    QListWidget *ListBoxFieldName = nullptr;
    QPlainTextEdit *MemoBarCode = nullptr;
    QLineEdit *Edit1 = nullptr;  // "File Save Path"
    QLineEdit *Edit2 = nullptr;  // "File Extension"
    QPushButton *btnOk = nullptr, *btnCancel = nullptr, *btnTableStart = nullptr, *btnTableEnd = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InsertLine(const QString &text);
    void Ok();

    PrintFormat &m_format;
};

#pragma once
// The About box TfrmAbout: the branding logo, the company's version and the runtime's, and the maker's address,
// which opens in the desktop's browser.
#include <QDialog>
#include <QString>

class QLabel;

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // The company's CONTROL.verno, handed in by the main form.
    QString VersionText;

    static QString WebAddress();
    void Label8Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *imgLogo;
    QLabel *lblProdVer;
    QLabel *lblpoweredby;
    QLabel *Label5;
    QLabel *Label8;
};

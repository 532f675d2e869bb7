#pragma once
// "Export": where the library navigator's exporter takes its definitions from (the library, or a package file) and
// where it puts them (a user of the library folder, or a package file). A package can only be read into a user.
// OK writes the choice into the exporter once the user confirmed it; Cancel leaves the exporter as it was.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TKorvexExport;

inline const QString PackageFilter = QStringLiteral("Korvex Package files (*.PKG *.Pkg *.pkg)");

class TfrmExport : public QDialog
{
    Q_OBJECT
public:
    TfrmExport(TKorvexExport &exporter, const QString &libraryDatabaseName, QWidget *parent = nullptr);

    QRadioButton *rbtnFromLibrary = nullptr;
    QRadioButton *rbtnFromFile = nullptr;
    QLineEdit *edFromFile = nullptr;
    QPushButton *btnFromBrowse = nullptr;
    QRadioButton *rbtnToUser = nullptr;
    QComboBox *cmbUsers = nullptr;
    QPushButton *btnRefresh = nullptr;
    QRadioButton *rbtnToFile = nullptr;
    QLineEdit *edToFile = nullptr;
    QPushButton *btnToBrowse = nullptr;
    QPushButton *bbtnOk = nullptr;
    QPushButton *bbtnCancel = nullptr;

    void rbtnFromLibraryClick();
    void rbtnFromFileClick();
    void rbtnToUserClick();
    void rbtnToFileClick();
    void btnFromBrowseClick();
    void btnToBrowseClick();
    void btnRefreshClick();
    void bbtnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TKorvexExport &m_exporter;
    QString m_library;
};

// The navigator's service: true when confirmed.
bool ShowExportDialog(QWidget *parent, TKorvexExport &exporter);

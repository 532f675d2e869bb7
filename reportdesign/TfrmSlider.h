#pragma once
// TfrmSlider ("Column Width"): the width of the IView designer's selected column chosen with a track bar from 0 to
// 1000. The opener sets SelectedWidth before the modal run and reads it afterwards; only "&OK" changes it.
#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

class TfrmSlider : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSlider(QWidget *parent = nullptr);

    QLabel *lblSelColName = nullptr;
    QLabel *lblSelColWidth = nullptr;
    QSlider *ColWidth = nullptr;
    QPushButton *btnOK = nullptr;

    int SelectedWidth = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowPosition(int position);
};

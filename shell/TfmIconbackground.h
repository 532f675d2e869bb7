#pragma once
// The backdrop TfmIconbackground: covers the work area below the main bar behind every other window and shows
// the company logo. It never takes clicks or the focus, and re-fits itself when the work area changes.
#include <QWidget>

class QLabel;

class TfmIconbackground : public QWidget
{
    Q_OBJECT
public:
    explicit TfmIconbackground(QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    // Height: work area less the bar and one pixel; top: just below the bar; the work area's left and width.
    void FitBackdrop();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *UserImg;
};

#pragma once
// The modal folder picker: a folder list starting at the folder given (the home folder when none), and OK. The
// result is the folder chosen with OK, or "" when the dialog was closed otherwise, so the opener keeps its own
// text.
#include <QFileDialog>

class TFrmDirectrySelectForm : public QFileDialog
{
public:
    TFrmDirectrySelectForm(QWidget *parent, const QString &title, const QString &startFolder);
    // Shows the dialog modally and answers its result.
    QString Execute();
};

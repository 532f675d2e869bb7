#pragma once
// TTextPrintSettings ("Print Settings"): the line-drawing options of a text-mode format. "Line Mode" enables the
// line kinds; "&OK" hands the four values back (the sizes as whole numbers) and closes.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct TextLineSettings
{
    bool LineMode = false;
    bool SingleLine = false;
    int HLineWidth = 0;   // characters of a horizontal line
    int VLineHeight = 0;  // lines of a vertical line
};

class TTextPrintSettings : public QDialog
{
    Q_OBJECT
public:
    TTextPrintSettings(TextLineSettings &settings, QWidget *parent = nullptr);

    QCheckBox *chkLineMode = nullptr;
    QFrame *pnlLineKind = nullptr;
    QRadioButton *rbSingleLine = nullptr, *rbDoubleLine = nullptr;
    QLineEdit *edtHLineWidth = nullptr, *edtVLineHeight = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    void LineModeChanged(bool on);
    void Ok();

    TextLineSettings &m_settings;
    QButtonGroup *m_kinds = nullptr;
};

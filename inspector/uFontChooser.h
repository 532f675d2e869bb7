#pragma once
// The inspector's font dialog: family, size, bold and italic, and as effects underline, strike-out and a colour,
// which the caller shows or hides. The caller keeps one dialog, so it offers the last font chosen.
#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

class FontChooser : public QDialog
{
    Q_OBJECT

public:
    explicit FontChooser(QWidget *parent = nullptr);

    QFontComboBox *cmbFontName = nullptr;
    QSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr;
    QCheckBox *chkItalic = nullptr;
    QGroupBox *grpEffects = nullptr;
    QCheckBox *chkUnderline = nullptr;
    QCheckBox *chkStrikeOut = nullptr;
    QComboBox *cmbColour = nullptr;
    QLabel *lblSample = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The controls show the font; underline and strike-out are kept while the effects are hidden.
    void SetSelectedFont(const QFont &font);
    QFont SelectedFont() const;
    // A colour that is none of the listed ones joins the list as its colour text.
    void SetSelectedColour(const QColor &colour);
    QColor SelectedColour() const;
    void SetEffectsShown(bool shown);

private:
    void showSample();
};

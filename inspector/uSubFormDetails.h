#pragma once
// "Sub form Details": the settings that make a data container a sub-grid or a dynamic container, in one modal
// dialog. Sub-grid mode edits the headings, the IView shown with its linked and copied columns, the field or
// container that invokes the grid, the container it is based on, the validation and control expressions and four
// flags; dynamic mode only the invoking field and the apply-design flag. Values are read and written through the
// inspector, on "&Ok" only (an expression accepted in the expression window is written by that window).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TfrmProperties;

// The row spacing of the dialog's layout for a group box of that height whose first heading box stands at
// headingTop inside it.
int SubFormRowSpacing(int groupHeight, int headingTop, bool dynamic);

class TfrmSubFormDetails : public QDialog
{
    Q_OBJECT

public:
    enum Mode { SubGrid = 1, Dynamic = 2 };
    static constexpr int HeadingLength = 50;

    explicit TfrmSubFormDetails(TfrmProperties *inspector, QWidget *parent = nullptr);
    ~TfrmSubFormDetails() override;

    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *EdtHeading1 = nullptr;
    QLineEdit *EdtHeading2 = nullptr;
    QComboBox *CmbQueryName = nullptr;
    QComboBox *cmbCopyColumn = nullptr;
    QComboBox *CmbLinkedField = nullptr;
    QComboBox *cmbGroupField = nullptr;
    QComboBox *CmbInvokeField = nullptr;
    QComboBox *CmbInvokeFrame = nullptr;
    QComboBox *CmbBasedOnFrame = nullptr;
    QComboBox *CmbIDField = nullptr;
    QComboBox *CmbValidateField = nullptr;
    QLineEdit *EdtValidateExprn = nullptr;
    QToolButton *BtnValidateExprn = nullptr;
    QLineEdit *EdtControlExprn = nullptr;
    QToolButton *btnControlExprn = nullptr;
    QCheckBox *chkApawaysPop = nullptr;
    QCheckBox *chkSaveAll = nullptr;
    QCheckBox *chkApplyDesign = nullptr;
    QCheckBox *chkAllowPartial = nullptr;
    QCheckBox *chkInvokeOnEnter = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The mode: SubGrid or Dynamic.
    int Tag = SubGrid;

    // Shows the controls of the mode, sets the caption and height and lays the dialog out.
    void SetMode(int mode);
    // The link and copy lists from the columns of that IView; the id list from the fields of that container.
    void FillLinkLists(const QString &queryName);
    void FillIdList(const QString &frameName);
    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();
    void loadValues();
    void fillObjectLists();
    void queryNameChosen();
    void invokeFieldChosen();
    void invokeFrameChosen();
    void bothInvokedEmpty();
    void invokeOnEnterClicked();
    void editExpression(const QString &key);
    QLabel *labelOf(QWidget *box) const;

    TfrmProperties *m_inspector;
    bool m_loaded = false;
};

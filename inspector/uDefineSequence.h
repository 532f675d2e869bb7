#pragma once
// The numbering sequences and the fixed value list of the selected fields: "Define Sequence" and "From List
// Values !". Each shows the list of the last selected field and writes the edited list into every selected field on
// "&Ok"; "&Cancel" writes nothing.
#include <QDialog>
#include <QList>

class QPushButton;
class TDesignerField;
class TPropertyListGrid;

class TfrmDefineSequence : public QDialog
{
    Q_OBJECT

public:
    TfrmDefineSequence(const QList<TDesignerField *> &fields, QWidget *parent = nullptr);

    enum Column { Prefix, Description, StartingNo, Active };

    TPropertyListGrid *sgdSequence = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key released in the "Active" column of a row with a prefix: T makes it the active sequence.
    void activeKeyReleased(int key);

    QList<TDesignerField *> m_fields;
};

class TfrmFromList : public QDialog
{
    Q_OBJECT

public:
    TfrmFromList(const QList<TDesignerField *> &fields, QWidget *parent = nullptr);

    TPropertyListGrid *sgdFromList = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<TDesignerField *> m_fields;
};

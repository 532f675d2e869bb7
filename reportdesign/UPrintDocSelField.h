#pragma once
// TPrintDocSelFieldFrm ("Print Format Designer - Select Field"): every field a format can print, the owner's fields
// and the columns of its SQL fields, in a grid where the per-column print options are set, and the serial-number
// placeholders of the frames. A double click puts a placeholder at the caret of the designer's editor at once; the
// options reach the format only on "&Ok".
#include <QDialog>
#include <QPointer>

#include <functional>

class PrintFormat;
class QListWidget;
class QPushButton;
class QWidget;
class TKorvexGrid;
class TQuery;
class TfrmGridSearch;

class TPrintDocSelFieldFrm : public QDialog
{
    Q_OBJECT
public:
    // insert puts a text at the caret of the designer's editor; mainWindow is the window the picker goes below.
    TPrintDocSelFieldFrm(PrintFormat &format, std::function<void(const QString &)> insert, QWidget *mainWindow,
                         QWidget *parent = nullptr);
    ~TPrintDocSelFieldFrm() override;

    // The picker's place: its top at the main window's bottom, centred in the work area.
    static QPoint PlaceBelow(const QRect &mainWindowFrame, const QRect &workArea, int width);

    enum Column {
        OwnerCol = 0, FieldNameCol, CaptionCol, FrameCol, AsGridCol, DataTypeCol, WidthCol, DecimalCol,
        ColumnTotalCol, CollateTypeCol, SuppressZeroCol, ColumnCount
    };

    QWidget *pnlGridParent = nullptr;
    TKorvexGrid *Grid = nullptr;
    QListWidget *ListBoxSNo = nullptr;   // "System Fields "
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
    TfrmGridSearch *GridSearch = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildGrid();
    void FillGrid();
    void FillSerialList();
    void InsertField();
    void CollectOptions();
    void SizeColumns();

    PrintFormat &m_format;
    std::function<void(const QString &)> m_insert;
    QPointer<QWidget> m_mainWindow;
    TQuery *m_trueFalse = nullptr;
    TQuery *m_collate = nullptr;
};

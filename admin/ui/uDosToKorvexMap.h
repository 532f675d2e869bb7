#pragma once
// "Conversion Map": maps the fields of a DOS-era master screen onto the document open in the text interface. Each
// DOS screen field (a row of sgFields) is ignored, mapped onto an existing field, or made into a new field of a
// chosen container. OK creates the new fields with their labels, copies the DOS type, width, decimals, mode of
// entry, formula, pick list, empty flag and visibility onto new and re-mapped fields, and records on every mapped
// field the DOS texts the design repository saves into the conversion map when the document is saved. The window
// itself writes nothing to the project.
//
// Only containers of the master's save tables are offered: every non-grid container, and the grid containers of
// the master's grid table. A field a fixed (system) mapping holds cannot be changed.
#include "designer/OpenDosMaster.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignerField;
class TDesignerFrame;
class TfrmKorvexTI;
struct TDesignLists;
struct TDosConversionContext;

// One DOS screen field.
struct DosFieldInfo
{
    enum State { Ignore = 0, NewField = 1, ExistingField = 2 };

    QString Name;          // FLD_NAME
    QString FixId;         // Fix_Id
    QString Description;   // Fld_Desc
    bool Grid = false;
    int MapState = Ignore;
    TDesignerField *Field = nullptr;
    QTreeWidgetItem *FieldItem = nullptr;
    TDesignerFrame *Frame = nullptr;
    QTreeWidgetItem *FrameItem = nullptr;
    QString StoredType;    // Data_Type as stored
    QString DataType;      // "Character", "Date/Time", "Numeric" or ""
    int Width = 0;
    int Decimals = 0;
    QString ModeOfEntry;
    QString Formula;
    QStringList ListValues;
    QString EmptyFlag;
    QString HiddenFlag;
    QString SystemMap;     // of the field mapped to it at load

    void Forget()
    {
        MapState = Ignore;
        Field = nullptr;
        FieldItem = nullptr;
        Frame = nullptr;
        FrameItem = nullptr;
    }
};

class TfrmDosToKorvexMap : public QDialog
{
    Q_OBJECT
public:

    // The master, the designer's program folder (its configuration file and KeyWords.txt) and the text interface.
    TfrmDosToKorvexMap(const DosMasterInfo &master, const QString &programFolder, TfrmKorvexTI &textInterface,
                       QWidget *parent = nullptr);
    ~TfrmDosToKorvexMap() override;

    QLabel *lblDosFields = nullptr;
    QTableWidget *sgFields = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pnlOptions = nullptr;
    QTreeWidget *lvwNonGridFrames = nullptr;
    QTreeWidget *lvwGridFrames = nullptr;
    QRadioButton *oIgnore = nullptr;
    QRadioButton *oNewField = nullptr;
    QRadioButton *oExistingField = nullptr;
    QLabel *lblNewField = nullptr;
    QLabel *lblExistingField = nullptr;
    QTreeWidget *lvwNonGridFields = nullptr;
    QTreeWidget *lvwGridFields = nullptr;
    QPushButton *bbtnOk = nullptr;

    std::vector<std::unique_ptr<DosFieldInfo>> Records;
    QStringList OldFixIds;   // Fix_Id in capitals, in row order
    QStringList OldNames;    // FLD_NAME, in row order
    QStringList KeyWords;

    // Reads the screen definition and the pick lists on the DOS source and fills the window. Throws Exception when
    // the source or its screen table cannot be read; the window is then not to be shown.
    void LoadConversionMap();
    void FormShow();
    void sgFieldsSelectCell(int row);
    void sgFieldsDrawCell(int row);
    void oIgnoreClick();
    void oNewFieldClick();
    void oExistingFieldClick();
    void lvwFramesSelectItem(QTreeWidgetItem *item);
    void lvwFieldsSelectItem(QTreeWidgetItem *item);
    void bbtnOkClick();
    void Splitter1Moved(int pos);

    void LoadKeyWords();
    // The name itself when the list lacks it (case ignored), else the name followed by the first number from 1 to
    // 999 that the list lacks; the name itself when every one is taken.
    static QString MakeUniqueName(const QString &name, const QStringList &list);
    // The field name a new field of that DOS name starts from: the DOS name made an identifier.
    static QString FieldNameFor(const QString &dosName);
    void ApplyDosAttributes(TDesignerField &field, DosFieldInfo &record);
    // The formula with every DOS name replaced by the new name of its row.
    QString TranslateFormula(const QString &formula);

    DosFieldInfo *Current() const { return m_current; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearLists();
    void setChecked(QRadioButton *button);
    QTreeWidget *visibleFrames() const;
    QTreeWidget *visibleFields() const;
    DosFieldInfo *recordOf(const QString &dosName) const;

    DosMasterInfo m_master;
    QString m_programFolder;
    TfrmKorvexTI &m_ti;
    QHash<QTreeWidgetItem *, TDesignerFrame *> m_frames;
    QHash<QTreeWidgetItem *, TDesignerField *> m_fields;
    QStringList m_newNames;
    DosFieldInfo *m_current = nullptr;
    bool m_armed = false;
    bool m_updating = false;
};

// "Map Fields" of the designer: the window, modal, on the open text interface. A load failure is shown and opens
// nothing.
void ShowDosToKorvexMap(QWidget *mainWindow, const QString &databaseName, const TDosConversionContext &context,
                        const TDesignLists &lists, QWidget *textInterface);

#pragma once
// The design model of a document: one object per thing the design tables store (the document root, data containers,
// fields, labels, the tool bar and its buttons, the four automation maps and pictures). The objects hold the stored
// properties with their defaults and their geometry (parent and pixel bounds); the design surface shows one view per
// object and the repository writes and reads these objects only.
//
// Conventions: yes/no properties are the texts "True"/"False" and are on when they read "TRUE" in any case; colours
// are colour texts ("clBlack", "$00BBGGRR"); positions in percent (PTop ... PWidth) are those of the design tables and
// are used only when saving and drawing, while editing the pixel bounds hold. Objects are owned by their creator;
// references between them are plain pointers.
#include "designer/ScreenLayout.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDesignerEDoc;
class TDesignerFrame;
class TDesignerField;
class TDesignerLabel;
class TDesignerToolBar;
class TDesignerButton;

// The tag that marks a design object; the surface selects only objects that carry it.
inline constexpr int DesignMarker = 143143;

inline const QString TrueText = QStringLiteral("True");
inline const QString FalseText = QStringLiteral("False");
// A flag text is on when it reads "TRUE" in any case (no blanks).
bool FlagOn(const QString &flag);
QString FlagText(bool on);

// The inspector's font summary: "[" name "," size "," styles "," colour "]", the styles being "Bold", "Italic" (both
// run together) or "Regular", then ",Underline" and ",StrikeOut" when set.
QString FontSummary(const QString &name, int size, const QString &bold, const QString &italic,
                    const QString &underline, const QString &strikeout, const QString &colour);

enum class DesignKind { EDoc, Frame, Field, Label, ToolBar, Button, UpdateDetails, FillGrid, MatchForm, LED, Image };
// The word the designer names a kind by (a terminology word, "image" for pictures, empty for the tool bar).
QString KindWord(DesignKind kind);

class DesignObject
{
public:
    virtual ~DesignObject();
    virtual DesignKind Kind() const = 0;

    // Geometry in the parent's coordinates. A field overrides it to keep its sub-controls and saved place in step.
    virtual void SetBounds(const QRect &bounds);

    QString Name;                  // the design name (the control's hint), unique in a document without regard to case
    QString OldName;               // the design name as loaded or last saved
    int Tag = DesignMarker;
    DesignObject *Parent = nullptr;
    QRect Bounds;
    bool Visible = true;

    // Where the drawing of a loaded document put the object (its SavePlace, inside a parent of that size) and the
    // stored percentages it was drawn from. While the object stays there a save writes those percentages back, so
    // opening and saving a document moves nothing by the rounding of pixels.
    struct DrawnPlace
    {
        QRect Place;
        QSize ParentSize;
        double Top = 0, Left = 0, Height = 0, Width = 0;
        bool Set = false;
    };
    DrawnPlace Drawn;

protected:
    DesignObject() = default;
    DesignObject(const DesignObject &) = delete;
    DesignObject &operator=(const DesignObject &) = delete;
};

// The place a save measures: a field's unscrolled place, any other object's bounds.
QRect SavePlace(const DesignObject &object);

// Ownership marks and the new-object flag, carried by every saved object except the document root.
class OwnedDesignObject : public DesignObject
{
public:
    bool IsNew = false;
    bool System = false;
    bool CanBeDeleted1 = true;
    bool CanBeDeleted2 = true;
    qint32 CheckSum = 0;
};

// One approval level of a document.
struct AList
{
    QString UserId;
    QString UserName;
    QString ApprovalName;
    QString Condition;
    QString LevelNo;
    QList<OwnedDesignObject *> Operations;   // master-detail, group and generator maps of this level
};

// The fields and containers whose setting is reversed for one second-level user. No list holds an object twice.
struct TFieldControlRec
{
    qint32 UserId = 0;
    QList<TDesignerField *> ReadOnlyFields;
    QList<TDesignerFrame *> HiddenFrames;
    QList<TDesignerField *> HiddenFields;

    void AddReadOnlyField(TDesignerField *field);
    void AddHiddenFrame(TDesignerFrame *frame);
    void AddHiddenField(TDesignerField *field);
};

// The document root.
class TDesignerEDoc : public DesignObject
{
public:
    TDesignerEDoc();
    ~TDesignerEDoc() override;
    DesignKind Kind() const override { return DesignKind::EDoc; }

    QString Caption;               // the document word
    QString TRANSID = QStringLiteral("EDoc1");   // also the document's design name (Name)
    QString TRANSDESC = QStringLiteral("EDoc1");
    QString STORECLASS = QStringLiteral("Default");
    QString SUBTYPEFIELD;
    QString SAVECONTROLFIELD;
    QString DELETECONTROLFIELD;
    QString COMPNAMEFIELD;         // also read as COMPFIELDNAME
    QString FOLDER;
    QString PURPOSE;
    QString TRACKCHANGES;
    QString EXPRESSIONSET;
    QString NOCHANGE;
    QString USERDEFINED;
    bool System = false;
    bool CanAddFrames1 = false;
    bool CanAddFrames2 = false;
    qint32 CheckSum = 0;
    QString SavedTRANSID;          // trimmed, as last saved
    QString SavedTRANSDESC;

    std::vector<std::unique_ptr<AList>> ApprovalLevels;
    std::vector<std::unique_ptr<TFieldControlRec>> FieldControl;
    ScreenLayout Layout;           // the split panels and their bars

    // The user's record, or a new one appended for that user.
    TFieldControlRec &FieldControlFor(qint32 userId);
};

enum class FrameKind { Normal, Dynamic, SubGrid, Approval };
// The terminology word shown for a kind.
QString FrameKindWord(FrameKind kind);
// A stored type ("Normal", "DynamicForm", "SubForm", "Approval") or a terminology word, in any case; none for others.
std::optional<FrameKind> FrameKindFromText(const QString &text);

// A data container.
class TDesignerFrame : public OwnedDesignObject
{
public:
    // document gives the default table name (its TRANSID followed by the design name).
    explicit TDesignerFrame(const QString &name = {}, const TDesignerEDoc *document = nullptr);
    DesignKind Kind() const override { return DesignKind::Frame; }

    const QString &Caption() const { return m_caption; }
    // Stores the caption and calls OnCaptionChanged when set.
    void SetCaption(const QString &caption);
    const QString &AsGrid() const { return m_asGrid; }
    // Stores the flag and calls OnArrange when set.
    void SetAsGrid(const QString &asGrid);
    bool IsGrid() const { return FlagOn(m_asGrid); }

    FrameKind FRAMETYPE = FrameKind::Normal;
    QString TABLENAME;
    qint32 FrameOrder = 0;
    qint32 SPLITID = 0;
    qint32 SPLITORDER = 0;
    QString AUTOSIZE = TrueText;
    QString BACKCOLOR;
    QString PURPOSE;
    QString GROUPFIELD;
    QString INVOKEFIELD;
    TDesignerFrame *INVOKEFRAME = nullptr;
    qint32 InvokeFrameNo = 0;      // the stored number, until the drawing step turns it into INVOKEFRAME
    TDesignerFrame *BASEDONFRAME = nullptr;
    qint32 BasedOnFrameNo = 0;
    QString QUERYNAME;
    QString TARGETKEYFIELD;        // also read as LINKFIELD
    QString IDFIELD;
    QString VALIDATEFIELD;
    QString VALIDATEEXPRESSION;
    QString CONTROLEXPRESSION;
    QString HEADING1;
    QString HEADING2;
    QString ALAWAYSTOP = TrueText;
    QString SAVEALLROWS = TrueText;
    QString APPLYDESIGN;
    QString INVOKEONENTER;
    QString ALLOWPARTIAL;
    QString COPYCOLUMN;
    QString APPROVALTYPE;
    QString DETAILS;
    qint32 FieldCount = 0;
    bool CanAddFields1 = true;
    bool CanAddFields2 = true;
    bool CanAddAutomation = true;
    int ScrollX = 0;               // the container's scroll position
    int ScrollY = 0;

    std::function<void(TDesignerFrame &)> OnArrange;
    // Called after SetCaption; the screen-area window renames the tab sheet that hosts the container.
    std::function<void(TDesignerFrame &)> OnCaptionChanged;

private:
    QString m_caption;
    QString m_asGrid = FalseText;
};

// Whether a container of the document other than the one excepted holds that table (without regard to case):
// a new container takes a table no other container has.
bool TableNameTaken(const QList<TDesignerFrame *> &frames, const QString &table, const TDesignerFrame *except = nullptr);

// An input field.
class TDesignerField : public OwnedDesignObject
{
public:
    explicit TDesignerField(const QString &name = {}, TDesignerEDoc *document = nullptr);
    DesignKind Kind() const override { return DesignKind::Field; }

    // Resizing keeps the list mark and grid column in step and records the unscrolled place.
    void SetBounds(const QRect &bounds) override;

    const QString &HideFromList() const { return m_hideFromList; }
    // The list mark shows unless the value reads "TRUE".
    void SetHideFromList(const QString &value);
    const QString &Hidden() const { return m_hidden; }
    // A changed value (compared without regard to case) leaves every user's hidden-field list.
    void SetHidden(const QString &value);
    const QString &DataReadOnly() const { return m_dataReadOnly; }
    // A changed value (compared without regard to case) leaves every user's read-only list.
    void SetDataReadOnly(const QString &value);
    const QString &LabelCaption() const { return m_labelCaption; }
    // Also the linked label's text and the grid column's header.
    void SetLabelCaption(const QString &caption);

    // Records the unscrolled top, left and height unless shown as a grid column; always the width.
    void SavePosition();
    // On: the field becomes a grid column (label hidden, moved to left 10000, aligned left). Off: back at its
    // recorded place with its label.
    void ShowAsGridColumn(bool on);
    // The container the field lies in, when its parent is one.
    TDesignerFrame *Frame() const;
    QString FONT() const;

    // Published properties
    QString DataType = QStringLiteral("Character");
    qint32 DataWidth = 10;
    qint32 Decimals = 0;
    QString ModeOfEntry = QStringLiteral("To Be Entered");
    QString AllowEmpty = TrueText;
    QString OldAllowEmpty;
    QString KeyField = FalseText;
    QString Expression;
    QString ValidateExpression;
    QString VisibleExpression;
    QString SaveValue = TrueText;
    QString SetCarry = FalseText;
    QString AllowDuplicate = TrueText;
    QString CompNameField;
    QString Suggestive = FalseText;
    QString SQL;
    qint32 Order = 0;
    qint32 ParentFrameNo = 0;
    QString OldDataType;
    qint32 OldWidth = 0;
    qint32 OldDecimals = 0;
    QString MasterEntryDocument;
    QString SourceField;
    QString Multiline = FalseText;
    QString LinkField;             // also TARGETKEYFIELD
    QString SourceTable;
    QString OldSourceKey;
    QString SourceKey = FalseText;
    double PTop = 0;
    double PLeft = 0;
    double PHeight = 0;
    double PWidth = 0;
    QString Purpose;
    QString BackColor;             // COLOR
    QString FontColor;
    QString Fontname;
    qint32 Fontsize = 8;
    QString Fontstrikeout = FalseText;
    QString Fontunderline = FalseText;
    QString Fontitalic = FalseText;
    QString Fontbold = FalseText;
    QString RefreshOnSave = FalseText;

    // Further properties
    QString FORECOLOR;
    QString APPLYRULE;
    QString UPDATEPARENTS = FalseText;
    QString AUTOSELECT;
    QString BUILDSQL = TrueText;
    QString MATCHFIELDTYPE;
    QString TRACKCHANGES = FalseText;
    double SGRIDHEIGHT = 0;
    double SGRIDWIDTH = 0;
    QString FLDTYPE;
    QString DosTransType;
    QString DosFieldName;
    QString PreviousDosFieldName;
    QString DosPhyfieldName;
    QString DosTableName;
    QString IdMap;
    QString SystemMap;
    QString SavedSaveValue;
    // The mode of entry and source settings as loaded; reverting a schema change gives them back.
    QString SavedModeOfEntry;
    QString SavedSourceField;
    QString SavedSourceTable;
    QString SavedLinkField;
    QString DeletedTableName;      // the container's TABLENAME when the field was deleted
    int SavedTop = 0;              // unscrolled place, see SavePosition
    int SavedLeft = 0;
    int SavedHeight = 0;
    int SavedWidth = 0;
    TDesignerEDoc *Document = nullptr;

    // Numbering sequences, one entry each, and the fixed values of the "from list" mode.
    QStringList SequencePrefixes;
    QStringList SequenceDescriptions;
    QStringList SequenceLastNumbers;
    QStringList SequenceActive;
    QStringList SequenceLoadedNumbers;   // each entry's last number as loaded or last saved
    QStringList FromListValues;

    // The linked label; a loaded field holds its label's number until the drawing step links them.
    TDesignerLabel *Label = nullptr;
    qint32 LabelNumber = 0;

    // Sub-controls: the list mark at the top right and the grid column filling the field.
    bool ListMarkVisible = false;
    QRect ListMarkBounds() const;   // left = width - 20 - 4, 20 wide, height - 1 high
    bool GridColumnShown = false;
    QString GridColumnHeader;
    bool AlignedLeft = false;

private:
    void ChangeControlledFlag(QString &flag, const QString &value, QList<TDesignerField *> TFieldControlRec::*userList);

    QString m_hideFromList = TrueText;
    QString m_hidden = FalseText;
    QString m_dataReadOnly = FalseText;
    QString m_labelCaption;
};

// A text label; also the resize bar of the screen-area layout.
class TDesignerLabel : public OwnedDesignObject
{
public:
    // linkedField captions the label with its design name.
    explicit TDesignerLabel(const QString &name = {}, TDesignerField *linkedField = nullptr);
    DesignKind Kind() const override { return DesignKind::Label; }
    QString FONT() const;

    QString CAPTION;
    QString FONTNAME;
    qint32 FONTSIZE = 8;
    QString FONTBOLD = FalseText;
    QString FONTITALIC = FalseText;
    QString FONTUNDERLINE = FalseText;
    QString FONTSTRIKEOUT = FalseText;
    QString FORECOLOR;
    QString FontColorText;         // the stored font colour, applied when drawing
    double PTop = 0;
    double PLeft = 0;
    double PHeight = 0;
    double PWidth = 0;
    TDesignerField *LinkedField = nullptr;
    qint32 LabelId = 0;
    qint32 FrameNo = 0;            // the stored number of the container the label lies in

    // As a resize bar: its direction and the panels on either side (above/left, below/right).
    bool Horizontal = false;
    QList<SplitPanelInfo *> Before;
    QList<SplitPanelInfo *> After;
};

// A bar of buttons: the document's horizontal tool bar or the drop-down bar of one top-level button. Not saved.
class TDesignerToolBar : public DesignObject
{
public:
    explicit TDesignerToolBar(bool horizontal, TDesignerButton *ownerButton = nullptr);
    DesignKind Kind() const override { return DesignKind::ToolBar; }

    bool HorizontalBar;
    TDesignerButton *OwnerButton;  // for a drop-down bar
    bool DragBevelVisible = false; // the bevel the surface lays over a dragged button
};

// A button of the document's tool bar.
class TDesignerButton : public OwnedDesignObject
{
public:
    explicit TDesignerButton(const QString &name = {});
    ~TDesignerButton() override;
    DesignKind Kind() const override { return DesignKind::Button; }

    // Puts the button on a bar: top-level on the horizontal bar, else a child of the bar's button.
    void PlaceOn(TDesignerToolBar *bar);
    // A top-level button's drop-down bar, made on first use (200 x 250); none for a drop-down button.
    TDesignerToolBar *EnsureDropDownBar();

    QString CAPTION;
    QString ControlName;           // the control name of a default button ("btnNew" ...); empty for others
    QString OPTIONTYPE;
    QString BACKGROUNDCOLOR;
    TDesignerField *SEARCHFIELD = nullptr;
    QString SearchFieldName;       // as loaded, until the drawing step finds the field
    QString SearchQuery;           // the own query of a search or copy-from button
    QString BackgroundColorText = QStringLiteral("clBtnFace");
    QString FontColorText = QStringLiteral("clWindowText");
    QString FontName;
    qint32 FontSize = 8;
    QString FontBold = FalseText;
    QString FontItalic = FalseText;
    QString FontUnderline = FalseText;
    QString FontStrikeout = FalseText;
    bool TopLevel = true;
    TDesignerToolBar *DropDownBar = nullptr;
    TDesignerButton *ParentButton = nullptr;
    qint32 Order = 0;
    qint32 ParentOrder = 0;

private:
    std::unique_ptr<TDesignerToolBar> m_dropDownBar;
};

// What the four map objects share.
class TDesignerMap : public OwnedDesignObject
{
public:
    // Gives a newly placed map the keys of its definition rows (none for a fill grid).
    virtual void TakeNewKeys() {}

    qint32 Id = 0;
    QString CAPTION;
    QString PURPOSE;
    double PTop = 0;
    double PLeft = 0;
    double PHeight = 0;
    double PWidth = 0;
    qint32 FrameNo = 0;            // the stored number of the container the map lies in

protected:
    explicit TDesignerMap(const QString &name);
};

// Master-detail map.
class TDesignerUpdateDetails : public TDesignerMap
{
public:
    explicit TDesignerUpdateDetails(const QString &name = {});
    DesignKind Kind() const override { return DesignKind::UpdateDetails; }
    void TakeNewKeys() override;

    QString MASTERID;
    QString MASTERTABLE;
    QString FIELDTOBEUPDATED;
    QString SOURCEUPDATEFIELD;
    QString UPDATETYPE = QStringLiteral("0");
    QString TARGETSEARCHFIELD;
    QString SOURCESEARCHFIELD;
    QString CONTROLFIELD;
    QString TREEUPDATE = FalseText;
};

// Fill grid.
class TDesignerFillGrid : public TDesignerMap
{
public:
    explicit TDesignerFillGrid(const QString &name = {});
    DesignKind Kind() const override { return DesignKind::FillGrid; }

    QString SQL;
    TDesignerFrame *TARGETFRAME = nullptr;
    qint32 TargetFrameNo = 0;
    TDesignerFrame *SOURCEFRAME = nullptr;   // also SOURCEDC
    qint32 SourceFrameNo = 0;
    QString OPTIONS = QStringLiteral("Multiselect");
    QString AUTOSHOW = FalseText;
    QString AUTOSELECT;
    QString FROMKORVEXQUERY = FalseText;
    QString REFRESHONSAVE;
    QString MAPDETAILS;
    QString GROUPFIELD;
    QStringList SourceFieldNames;
    QStringList TargetFieldNames;
    QStringList CollateTypes;
};

// Transaction group map.
class TDesignerMatchForm : public TDesignerMap
{
public:
    explicit TDesignerMatchForm(const QString &name = {});
    DesignKind Kind() const override { return DesignKind::MatchForm; }
    // The map's key and, as text, the key of its generated match query.
    void TakeNewKeys() override;

    QString MATCHTRANSID;
    TDesignerFrame *FRAMENAME = nullptr;
    qint32 FrameNameNo = 0;
    QString CONTROLFIELD;
    QString VALIDATEFIELD;
    QString IDFIELD;
    QString DATEFIELDNAME;
    QString HEADING1;
    QString HEADING2;
    QString AUTOSHOW;
    QString KORVEXQUERY;
    QString GENKORVEXQUERY = TrueText;   // also BUILDSQL
    QString MAPDETAIL;
    QString GeneratedQueryId;
    QString GeneratedSqlId;        // the key of the generated query's SQL row
    // The generated query's three headings, group field and filter expression.
    QString QueryHeading1;
    QString QueryHeading2;
    QString QueryHeading3;
    QString QueryGroupField;
    QString QueryFilter;
    QStringList SourceFields;
    QStringList TargetFields;
    // The relation whose target field is the target document's id field: that target field and its source field,
    // which the generated query takes as its parameter.
    QString IdTargetField;
    QString IdParameter;
    QStringList QueryColumns;
    QStringList QueryColumnTypes;
    QStringList QueryParameters;
};

// Transaction generator map.
class TDesignerLED : public TDesignerMap
{
public:
    explicit TDesignerLED(const QString &name = {});
    DesignKind Kind() const override { return DesignKind::LED; }
    void TakeNewKeys() override;

    QString TARGETTRANSID;
    QString COMPANYFIELDNAME;
    QString POSTCONTROLFIELD;      // also CONTROLFIELDNAME
    QString ACTIVE;
    TDesignerFrame *BASEDONFRAME = nullptr;
    qint32 BasedOnFrameNo = 0;
    qint32 ActualBasedOnFrame = 0; // the actual based-on container number, as stored
    QString MAPDETAIL;             // also MAPFIELDS
    // The parallel columns of the detail rows, one entry per mapped field.
    QStringList SourceFieldNames;
    QStringList SourceRowNos;
    QStringList TargetFieldNames;
    QStringList TargetRownos;
    QStringList FieldValues;
    QStringList FieldIdValues;
    QStringList GroupfieldNames;
    QStringList ControlFieldnames;
    QStringList MatchToIds;
    QStringList RowOrders;
};

// A picture of a document (100 x 100 pixels when placed).
class DesignerPicture : public OwnedDesignObject
{
public:
    explicit DesignerPicture(const QString &name = {});
    DesignKind Kind() const override { return DesignKind::Image; }

    double PTop = 0;
    double PLeft = 0;
    double PHeight = 0;
    double PWidth = 0;
    qint32 FrameNo = 0;            // the stored number of its container
};

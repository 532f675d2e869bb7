/*
 * Gives each design object its starting state and keeps linked values in step while a document is
 * edited. Constructors copy fonts and colours from the shared design defaults, so a later change
 * of those defaults does not reach objects already made. Setters then carry one change to what
 * depends on it: a caption to its label and column header, a flag to the users' exception lists, a
 * new size to the recorded place. A field has two geometries, the current pixel bounds and the
 * recorded unscrolled place, and SavePlace hands the latter to a save.
 */
#include "designer/DesignObjects.h"

#include "designer/DesignerKeys.h"
#include "designer/Terminology.h"

#include <algorithm>

bool FlagOn(const QString &flag)
{
    return flag.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QString FlagText(bool on)
{
    return on ? TrueText : FalseText;
}

// For example Arial, 8, bold, italic and underline on, in clBlack gives
// "[Arial,8,BoldItalic,Underline,clBlack]".
QString FontSummary(const QString &name, int size, const QString &bold, const QString &italic,
                    const QString &underline, const QString &strikeout, const QString &colour)
{
    QString styles;
    if (FlagOn(bold))
        styles = QStringLiteral("Bold");
    if (FlagOn(italic))
        styles += QStringLiteral("Italic");
    // This test has to come before the underline and strikeout parts: an underlined plain font
    // reads "Regular,Underline", and testing later would drop the "Regular".
    if (styles.isEmpty())
        styles = QStringLiteral("Regular");
    if (FlagOn(underline))
        styles += QStringLiteral(",Underline");
    if (FlagOn(strikeout))
        styles += QStringLiteral(",StrikeOut");
    // The four texts go in with one arg call, so a "%2" inside a font name is not taken for a
    // placeholder.
    return QStringLiteral("[%1,%2,%3,%4]").arg(name, QString::number(size), styles, colour);
}

QRect SavePlace(const DesignObject &object)
{
    // A field's Bounds depend on scrolling and are moved away while it is a grid column, so they
    // can't be measured for a save.
    if (object.Kind() == DesignKind::Field) {
        const auto &field = static_cast<const TDesignerField &>(object);
        return QRect(field.SavedLeft, field.SavedTop, field.SavedWidth, field.SavedHeight);
    }
    return object.Bounds;
}

QString KindWord(DesignKind kind)
{
    switch (kind) {
    case DesignKind::EDoc: return TermEDoc;
    case DesignKind::Frame: return TermFrame;
    case DesignKind::Field: return TermField;
    case DesignKind::Label: return TermLabel;
    case DesignKind::Button: return TermButton;
    case DesignKind::UpdateDetails: return TermUpdateDetails;
    case DesignKind::FillGrid: return TermFillGrid;
    case DesignKind::MatchForm: return TermMatchForm;
    case DesignKind::LED: return TermLED;
    case DesignKind::Image: return ImageKindWord;
    case DesignKind::ToolBar: break;
    }
    return {};
}

DesignObject::~DesignObject() = default;

void DesignObject::SetBounds(const QRect &bounds)
{
    Bounds = bounds;
}

namespace {
// A null item is ignored, which together with the duplicate check keeps the user lists free of
// nulls and repeats.
template<typename T>
void AppendOnce(QList<T *> &list, T *item)
{
    if (item && !list.contains(item))
        list.append(item);
}
}

void TFieldControlRec::AddReadOnlyField(TDesignerField *field)
{
    AppendOnce(ReadOnlyFields, field);
}

void TFieldControlRec::AddHiddenFrame(TDesignerFrame *frame)
{
    AppendOnce(HiddenFrames, frame);
}

void TFieldControlRec::AddHiddenField(TDesignerField *field)
{
    AppendOnce(HiddenFields, field);
}

// ---- TDesignerEDoc

TDesignerEDoc::TDesignerEDoc()
    : Caption(TermEDoc)
{
    Name = TRANSID;
}

TDesignerEDoc::~TDesignerEDoc() = default;

// Asking for an unknown user adds an empty record, so this is no plain lookup. The reference stays
// valid when more records are added, because the vector holds pointers and only those move.
TFieldControlRec &TDesignerEDoc::FieldControlFor(qint32 userId)
{
    for (const auto &rec : FieldControl)
        if (rec->UserId == userId)
            return *rec;
    FieldControl.push_back(std::make_unique<TFieldControlRec>());
    FieldControl.back()->UserId = userId;
    return *FieldControl.back();
}

// ---- TDesignerFrame

QString FrameKindWord(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Normal: return TermNormalForm;
    case FrameKind::Dynamic: return TermDynamicForm;
    case FrameKind::SubGrid: return TermSubForm;
    case FrameKind::Approval: return TermApproval;
    }
    return {};
}

std::optional<FrameKind> FrameKindFromText(const QString &text)
{
    const QString t = text.toUpper();
    if (t.isEmpty())
        return std::nullopt;
    // Stored names first: a blank terminology word must never match.
    if (t == u"NORMAL")
        return FrameKind::Normal;
    if (t == u"DYNAMICFORM")
        return FrameKind::Dynamic;
    if (t == u"SUBFORM")
        return FrameKind::SubGrid;
    if (t == u"APPROVAL")
        return FrameKind::Approval;
    // Terminology words are tried in this order, so if two kinds share a word the earlier kind
    // wins.
    for (FrameKind kind : {FrameKind::Normal, FrameKind::Dynamic, FrameKind::SubGrid, FrameKind::Approval})
        if (t == FrameKindWord(kind).toUpper())
            return kind;
    return std::nullopt;
}

TDesignerFrame::TDesignerFrame(const QString &name, const TDesignerEDoc *document)
    : m_caption(name)
{
    Name = name;
    // With TRANSID "EDoc1" and the name "Part" the table is "EDoc1Part". It is set once here;
    // changing either name later does not change it.
    TABLENAME = (document ? document->TRANSID : QString()) + name;
    BACKCOLOR = DesignDefaults().FrameColor;
}

// The exception is matched by object, not by name, so a container can be checked against the
// others without colliding with itself. With null every container counts.
bool TableNameTaken(const QList<TDesignerFrame *> &frames, const QString &table, const TDesignerFrame *except)
{
    for (const TDesignerFrame *f : frames)
        if (f != except && f->TABLENAME.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TDesignerFrame::SetCaption(const QString &caption)
{
    m_caption = caption;
    // The caption is stored first so that the handler reads the new one. The call is made even
    // when the text is unchanged.
    if (OnCaptionChanged)
        OnCaptionChanged(*this);
}

void TDesignerFrame::SetAsGrid(const QString &asGrid)
{
    m_asGrid = asGrid;
    if (OnArrange)
        OnArrange(*this);
}

// ---- TDesignerField

TDesignerField::TDesignerField(const QString &name, TDesignerEDoc *document)
    : Document(document)
    , m_labelCaption(name)
{
    Name = name;
    IsNew = true;
    const TDesignDefaults &d = DesignDefaults();
    BackColor = d.FieldColor;
    FontColor = d.FieldFontColor;
    FORECOLOR = d.FieldFontColor;
    Fontname = d.FieldFontName;
    Fontsize = d.FieldFontSize;
    Fontbold = d.FieldFontBold;
    Fontitalic = d.FieldFontItalic;
    Fontunderline = d.FieldFontUnderline;
    Fontstrikeout = d.FieldFontStrikeout;
    GridColumnHeader = name;
    // Goes through the setter so that ListMarkVisible is derived from the same value.
    SetHideFromList(TrueText);   // the list mark starts hidden
}

TDesignerFrame *TDesignerField::Frame() const
{
    return Parent && Parent->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(Parent) : nullptr;
}

QRect TDesignerField::ListMarkBounds() const
{
    // A field 100 wide and 21 high gets its mark at left 76, 20 wide and 20 high. The height stops
    // at 0 for an empty field; a field narrower than 24 gives a negative left.
    return QRect(Bounds.width() - 20 - 4, 0, 20, std::max(0, Bounds.height() - 1));
}

void TDesignerField::SetBounds(const QRect &bounds)
{
    // Sizes are compared before Bounds is overwritten, and SavePosition runs after it because it
    // reads the new Bounds. A move without a resize leaves the recorded place alone until
    // SavePosition is called.
    const bool resized = bounds.size() != Bounds.size();
    Bounds = bounds;
    if (resized)
        SavePosition();
}

void TDesignerField::SetHideFromList(const QString &value)
{
    m_hideFromList = value;
    ListMarkVisible = value.toUpper() != u"TRUE";
}

// userList picks which list of each user's record is cleaned, so one routine serves both flags.
// Going from "True" to "TRUE" is no change: the old spelling and the users' entries stay.
void TDesignerField::ChangeControlledFlag(QString &flag, const QString &value,
                                          QList<TDesignerField *> TFieldControlRec::*userList)
{
    if (value.compare(flag, Qt::CaseInsensitive) == 0)
        return;
    flag = value;
    // A user's entry reversed the old setting; it means nothing against the new one.
    if (Document)
        for (const auto &rec : Document->FieldControl)
            ((*rec).*userList).removeAll(this);
}

void TDesignerField::SetHidden(const QString &value)
{
    ChangeControlledFlag(m_hidden, value, &TFieldControlRec::HiddenFields);
}

void TDesignerField::SetDataReadOnly(const QString &value)
{
    ChangeControlledFlag(m_dataReadOnly, value, &TFieldControlRec::ReadOnlyFields);
}

// The label is optional, while the column header is updated either way. The field's design name is
// not touched.
void TDesignerField::SetLabelCaption(const QString &caption)
{
    m_labelCaption = caption;
    if (Label)
        Label->CAPTION = caption;
    GridColumnHeader = caption;
}

// Adding the container's scroll offset makes the place independent of scrolling: top 30 in a
// container scrolled down by 200 is recorded as 230. For a grid column only the width is
// meaningful, since its left is 10000.
void TDesignerField::SavePosition()
{
    if (!GridColumnShown) {
        const TDesignerFrame *frame = Frame();
        SavedTop = Bounds.top() + (frame ? frame->ScrollY : 0);
        SavedLeft = Bounds.left() + (frame ? frame->ScrollX : 0);
        SavedHeight = Bounds.height();
    }
    SavedWidth = Bounds.width();
}

void TDesignerField::ShowAsGridColumn(bool on)
{
    if (on) {
        if (Label)
            Label->Visible = false;
        // The place must be recorded before the flag is set and the field moved; afterwards
        // SavePosition would skip top, left and height. A repeated call with on skips this step
        // and keeps the first record.
        if (!GridColumnShown)
            SavePosition();
        GridColumnShown = true;
        Bounds.moveLeft(10000);
        AlignedLeft = true;
        return;
    }
    // Without this return, switching off a field that is no column would throw it back to an older
    // recorded place.
    if (!GridColumnShown)
        return;
    AlignedLeft = false;
    // The width is taken from the current bounds, so a width changed while the field was a column
    // survives.
    Bounds = QRect(SavedLeft, SavedTop, Bounds.width(), SavedHeight);
    if (Label)
        Label->Visible = true;
    GridColumnShown = false;
}

QString TDesignerField::FONT() const
{
    return FontSummary(Fontname, Fontsize, Fontbold, Fontitalic, Fontunderline, Fontstrikeout, FORECOLOR);
}

// ---- TDesignerLabel

TDesignerLabel::TDesignerLabel(const QString &name, TDesignerField *linkedField)
    : LinkedField(linkedField)
{
    Name = name;
    // The caption is the field's design name, not its label caption. Only this side of the link is
    // set here; the field's own Label pointer must be set by the caller, or SetLabelCaption will
    // not reach this label.
    CAPTION = linkedField ? linkedField->Name : name;
    const TDesignDefaults &d = DesignDefaults();
    FONTNAME = d.LabelFontName;
    FONTSIZE = d.LabelFontSize;
    FONTBOLD = d.LabelFontBold;
    FONTITALIC = d.LabelFontItalic;
    FONTUNDERLINE = d.LabelFontUnderline;
    FONTSTRIKEOUT = d.LabelFontStrikeout;
    FORECOLOR = d.LabelFontColor;
    FontColorText = d.LabelFontColor;
}

QString TDesignerLabel::FONT() const
{
    return FontSummary(FONTNAME, FONTSIZE, FONTBOLD, FONTITALIC, FONTUNDERLINE, FONTSTRIKEOUT, FORECOLOR);
}

// ---- Tool bars and buttons

TDesignerToolBar::TDesignerToolBar(bool horizontal, TDesignerButton *ownerButton)
    : HorizontalBar(horizontal)
    , OwnerButton(ownerButton)
{
    Tag = 0;   // not a selectable design object
    if (!horizontal)
        Bounds = QRect(0, 0, 200, 250);
}

TDesignerButton::TDesignerButton(const QString &name)
    : CAPTION(name)
    , FontName(DesignDefaults().LabelFontName)
{
    Name = name;
}

TDesignerButton::~TDesignerButton() = default;

// Refreshes all three links together, so TopLevel and ParentButton cannot disagree. With a null
// bar the button is neither top-level nor a child. The bar is only referenced, not owned.
void TDesignerButton::PlaceOn(TDesignerToolBar *bar)
{
    Parent = bar;
    TopLevel = bar && bar->HorizontalBar;
    ParentButton = bar && !bar->HorizontalBar ? bar->OwnerButton : nullptr;
}

TDesignerToolBar *TDesignerButton::EnsureDropDownBar()
{
    if (!TopLevel)
        return nullptr;
    // The bar is created once and owned by the button; DropDownBar is a plain view of it and must
    // not be deleted. Later calls return the same bar with whatever bounds it has by then.
    if (!m_dropDownBar) {
        m_dropDownBar = std::make_unique<TDesignerToolBar>(false, this);
        DropDownBar = m_dropDownBar.get();
    }
    return DropDownBar;
}

// ---- Maps and pictures

TDesignerMap::TDesignerMap(const QString &name)
    : CAPTION(name)
{
    Name = name;
    IsNew = true;
}

TDesignerUpdateDetails::TDesignerUpdateDetails(const QString &name)
    : TDesignerMap(name)
{
}

void TDesignerUpdateDetails::TakeNewKeys()
{
    Id = GenerateTimeKey();
}

TDesignerFillGrid::TDesignerFillGrid(const QString &name)
    : TDesignerMap(name)
{
    CAPTION = QStringLiteral("FG");   // until the surface's defaults give it its design name
}

TDesignerMatchForm::TDesignerMatchForm(const QString &name)
    : TDesignerMap(name)
{
}

// Takes two keys in separate calls, one for the map and one for its query. Calling it on a map
// that already has keys replaces both.
void TDesignerMatchForm::TakeNewKeys()
{
    Id = GenerateTimeKey();
    GeneratedQueryId = QString::number(GenerateTimeKey());
}

TDesignerLED::TDesignerLED(const QString &name)
    : TDesignerMap(name)
{
}

void TDesignerLED::TakeNewKeys()
{
    Id = GenerateTimeKey();
}

DesignerPicture::DesignerPicture(const QString &name)
{
    Name = name;
    Bounds = QRect(0, 0, 100, 100);
}

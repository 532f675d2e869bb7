/*
 * Shows one design object as a QLabel on the design surface. The constructor picks the frame
 * style, alignment and child widgets from the object's kind and fixes the starting colours. After
 * that, Sync carries the model's state into the widget, in that direction only, so a change to the
 * model shows once Sync has run. The colours do not pass through Sync: they live in the widget's
 * palette, with the text they were set from kept beside them. Children are laid out both in Sync
 * and on a resize.
 */
#include "designer/ui/DesignView.h"

#include "foundation/uGeneralFunctions.h"

#include "entry/ImageComp.h"

#include "designer/DesignObjects.h"
#include "foundation/uSkin.h"

#include <QPainter>
#include <QPixmap>

namespace {

// A colour text, or none when the text names no colour of its own.
std::optional<QColor> ColourOf(const QString &text)
{
    // A text that raises and one that converts to an invalid colour end alike, as no value, so the
    // caller has a single case to test.
    try {
        const QColor colour = VclTextToColor(text);
        if (colour.isValid())
            return colour;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// The placeholder a picture shows on the design surface: a framed card with a mountain and a sun.
QPixmap PicturePlaceholder(QSize size)
{
    // At least 1 by 1, because a pixmap with an empty side is null and QPainter cannot paint on
    // it.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter p(&pixmap);
    const int w = pixmap.width();
    const int h = pixmap.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9C, 0xB8, 0xD8));
    // Scales with the card: at 80 by 40 the corners are (10,35), (40,13) and (70,35), and the sun
    // below is centred on (60,10) with radii 9 and 5.
    p.drawPolygon(QPolygon({QPoint(w / 8, h * 7 / 8), QPoint(w / 2, h / 3), QPoint(w * 7 / 8, h * 7 / 8)}));
    p.setBrush(QColor(0xF0, 0xC0, 0x40));
    p.drawEllipse(QPoint(w * 3 / 4, h / 4), w / 10 + 1, h / 10 + 1);
    p.setPen(Qt::darkGray);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the given width and height, so without the -1
    // the right and bottom edges would fall outside the pixmap.
    p.drawRect(0, 0, w - 1, h - 1);
    return pixmap;
}

} // namespace

// ListMark and GridColumn are created for a Field and Picture for an Image. Sync and resizeEvent
// use them on the strength of the kind alone or after a null test, so a new kind that needs a
// child must create it here.
DesignView::DesignView(DesignObject &object, QWidget *parent)
    : QLabel(parent)
    , Object(object)
{
    setObjectName(object.Name);
    setAutoFillBackground(true);
    switch (object.Kind()) {
    case DesignKind::Field: {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The drop-down arrow of a look-up field (the "6" of the Webdings font, which Linux does not have).
        ListMark = new QLabel(QString(QChar(0x25BC)), this);
        ListMark->setObjectName(QStringLiteral("ListMark"));
        ListMark->setFrameStyle(QFrame::Panel | QFrame::Raised);
        ListMark->setAlignment(Qt::AlignCenter);
        GridColumn = new QLabel(this);
        GridColumn->setObjectName(QStringLiteral("GridColumn"));
        GridColumn->setFrameStyle(QFrame::Box | QFrame::Plain);
        GridColumn->setLineWidth(2);
        GridColumn->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        GridColumn->setAutoFillBackground(true);
        // Presses on the sub-controls are presses on the field.
        for (QLabel *sub : {ListMark, GridColumn})
            sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
    }
    case DesignKind::Button:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAlignment(Qt::AlignCenter);
        break;
    case DesignKind::UpdateDetails:
    case DesignKind::FillGrid:
    case DesignKind::MatchForm:
    case DesignKind::LED:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAlignment(Qt::AlignCenter);
        break;
    case DesignKind::Frame:
    case DesignKind::EDoc:
        setFrameStyle(QFrame::NoFrame);
        break;
    case DesignKind::ToolBar:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    case DesignKind::Image:
        Picture = new TImageComp(this);
        Picture->setObjectName(QStringLiteral("Picture"));
        Picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        Picture->setGeometry(rect());
        break;
    case DesignKind::Label:
        break;
    }
    // The control's own colours start as the palette's and do not change with its parent's; only a label shows its
    // container's colour until it is given one.
    QPalette own = palette();
    // Writing a colour back over itself is not idle: it marks the role as set explicitly, and Qt
    // then stops taking it from the parent's palette.
    if (object.Kind() != DesignKind::Label)
        own.setColor(QPalette::Window, own.color(QPalette::Window));
    own.setColor(QPalette::WindowText, own.color(QPalette::WindowText));
    setPalette(own);
    // Gives both remembered texts a value that matches the palette before any colour is set.
    ColourText = VclColorToText(palette().color(QPalette::Window));
    FontColourText = VclColorToText(palette().color(QPalette::WindowText));
}

// Text that names no colour returns false and leaves both palette and remembered text as they
// were. On success the text is remembered as given, not in a normalised form. Setting Window on a
// label also ends its following of the container's colour.
bool DesignView::SetRoleColour(QPalette::ColorRole role, const QString &text, QString &remembered)
{
    const std::optional<QColor> colour = ColourOf(text);
    if (!colour)
        return false;
    QPalette p = palette();
    p.setColor(role, *colour);
    setPalette(p);
    remembered = text;
    return true;
}

bool DesignView::SetColourText(const QString &text)
{
    return SetRoleColour(QPalette::Window, text, ColourText);
}

bool DesignView::SetFontColourText(const QString &text)
{
    return SetRoleColour(QPalette::WindowText, text, FontColourText);
}

QColor DesignView::Colour() const
{
    return palette().color(QPalette::Window);
}

QColor DesignView::FontColour() const
{
    return palette().color(QPalette::WindowText);
}

void DesignView::Sync()
{
    DesignObject &o = Object;
    if (objectName() != o.Name)
        setObjectName(o.Name);
    // Frames and documents get neither position nor visibility from this method; the same two
    // kinds are left out again at its end.
    if (o.Kind() != DesignKind::Frame && o.Kind() != DesignKind::EDoc && geometry() != o.Bounds)
        setGeometry(o.Bounds);
    switch (o.Kind()) {
    case DesignKind::Field: {
        auto &field = static_cast<TDesignerField &>(o);
        setText(field.Name);
        ListMark->setGeometry(field.ListMarkBounds());
        // The grid column fills the whole field, so the arrow gives way while the column is shown.
        ListMark->setVisible(field.ListMarkVisible && !field.GridColumnShown);
        GridColumn->setGeometry(rect());
        GridColumn->setText(field.GridColumnHeader);
        GridColumn->setVisible(field.GridColumnShown);
        break;
    }
    case DesignKind::Label:
        setText(static_cast<TDesignerLabel &>(o).CAPTION);
        break;
    case DesignKind::Button:
        // "&New" shows as "New", as a tool-bar button of the running document shows it.
        setText(StripAmpersands(static_cast<TDesignerButton &>(o).CAPTION));
        break;
    case DesignKind::UpdateDetails:
    case DesignKind::FillGrid:
    case DesignKind::MatchForm:
    case DesignKind::LED:
        setText(static_cast<TDesignerMap &>(o).CAPTION);
        break;
    case DesignKind::Image:
        // Drawn at the model's size, and only while no picture is loaded.
        if (!Picture->HasPicture() && Picture->Image)
            Picture->Image->setPixmap(PicturePlaceholder(o.Bounds.size()));
        break;
    default:
        break;
    }
    if (o.Kind() != DesignKind::Frame && o.Kind() != DesignKind::EDoc)
        setVisible(o.Visible);
}

void DesignView::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Null for kinds other than Image.
    if (Picture)
        Picture->setGeometry(rect());
    if (Object.Kind() == DesignKind::Field) {
        // Asks the model for the arrow's place instead of deriving it from the event, so this and
        // Sync agree.
        ListMark->setGeometry(static_cast<TDesignerField &>(Object).ListMarkBounds());
        GridColumn->setGeometry(rect());
    }
}

#include "moc_DesignView.cpp"

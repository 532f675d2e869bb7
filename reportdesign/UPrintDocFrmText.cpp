// The text-mode side of the print-format designer: the fixed-width page editor with its colour legend, box-character
// buttons, column guide and line drawing, and the printer file it stores with the format.
#include "reportdesign/UPrintDocFrm.h"

#include "platform/Cp437.h"
#include "platform/ui/Guard.h"
#include "reportdesign/TTextPrintSettings.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The box characters of the two button rows, as printer bytes.
constexpr std::array<uchar, 11> SingleRow{0xC4, 0xB3, 0xBF, 0xD9, 0xC0, 0xDA, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5};
// The row builder takes arrays of exactly eleven bytes, so both rows have to keep this size.
constexpr std::array<uchar, 11> DoubleRow{0xCD, 0xBA, 0xBB, 0xBC, 0xC8, 0xC9, 0xCC, 0xB9, 0xCB, 0xCA, 0xCE};

// One colour code as it appears in the legend and in the pop-up menu. The strings are the square's
// object name, the legend text and the menu text. Menu texts double the ampersand because a menu
// reads a single one as a shortcut mark, while a label without a buddy shows it as it is.
struct Legend
{
    TextPage::Attribute attribute;
    const char *panel, *label, *item;
};
// The order matters: eventFilter finds the attribute of a clicked square or label by its index
// here, so ColourSquares and ColourLabels must be filled in the same sequence.
constexpr std::array<Legend, 6> Legends{{
    {TextPage::Normal, "pnlNormal", "Normal", "Normal"},
    {TextPage::Enhanced, "pnlEnh", "Enhanced", "Enhanced"},
    {TextPage::Bold, "pnlBold", "Bold", "Bold"},
    {TextPage::Condensed, "pnlCon", "Condensed", "Condensed"},
    {TextPage::EnhancedBold, "pnlEB", "E & B", "E && B"},
    {TextPage::BoldCondensed, "pnlBC", "B & C", "B && C"},
}};

// Pixel widths. MarginWidth is the strip left of the editor and also the indent of the button
// rows; LegendMarginWidth is the right strip while the legend is shown.
constexpr int MarginWidth = 10, LegendMarginWidth = 101;
// A page is appended when the caret comes this near the end of the text.
constexpr int GrowDistance = 512;

// Returns a frame painted in one colour, owned by its parent. A plain frame does not paint its
// palette's window colour by itself, hence the auto-fill.
QFrame *Filled(QWidget *parent, const QColor &colour)
{
    auto *f = new QFrame(parent);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    return f;
}

} // namespace

// Builds the text-mode panel hidden, from top to bottom: two button rows, the mark strip, then the
// editor between its margins. The three drawing and settings actions connected at the end must
// already exist when this runs. Child widgets belong to their parents, so nothing here is deleted
// by hand.
void TPrintDocFrm::BuildTextEditor(QWidget *parent)
{
    pnlTxt = new QFrame(parent);
    pnlTxt->setObjectName(QStringLiteral("pnlTxt"));
    pnlTxt->hide();
    auto *layout = new QVBoxLayout(pnlTxt);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Builds one row of box buttons, named from the panel and a count starting at 1, such as
    // pnlSL1 to pnlSL11, and appends them to BoxButtons. Calling it for the single row first gives
    // that list its order.
    const auto row = [this](const char *name, const std::array<uchar, 11> &bytes) {
        auto *panel = new QFrame(pnlTxt);
        panel->setObjectName(QString::fromLatin1(name));
        auto *h = new QHBoxLayout(panel);
        h->setContentsMargins(MarginWidth, 0, 0, 0);
        h->setSpacing(0);
        for (size_t i = 0; i < bytes.size(); ++i) {
            auto *button = new QToolButton(panel);
            button->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(i + 1));
            button->setAutoRaise(true);
            // A button must not take the focus, so the editor keeps its caret and typing can go on
            // after a click.
            button->setFocusPolicy(Qt::NoFocus);
            const QChar glyph = Cp437::ToUnicode(bytes[i]);
            button->setText(glyph);
            // The glyph is captured by value, so each button keeps its own. ReplaceAt leaves the
            // caret behind the glyph, so repeated clicks place pieces side by side.
            connect(button, &QToolButton::clicked, this, Guarded([this, glyph] {
                        Re->setFocus();
                        ReplaceAt(Re->textCursor().position(), glyph);
                    }));
            h->addWidget(button);
            BoxButtons << button;
        }
        h->addStretch();
        return panel;
    };
    pnlSL = row("pnlSL", SingleRow);
    pnlDL = row("pnlDL", DoubleRow);
    layout->addWidget(pnlSL);
    layout->addWidget(pnlDL);

    pnlMark = new QFrame(pnlTxt);
    pnlMark->setObjectName(QStringLiteral("pnlMark"));
    pnlMark->setFixedHeight(8);
    // The strip has no click signal of its own; presses reach PlaceColumnGuide through
    // eventFilter.
    pnlMark->installEventFilter(this);
    pnlTick = Filled(pnlMark, Qt::red);
    pnlTick->setObjectName(QStringLiteral("pnlTick"));
    pnlTick->setGeometry(0, 0, 3, 8);
    pnlTick->hide();
    layout->addWidget(pnlMark);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    pnlL = new QFrame(pnlTxt);
    pnlL->setObjectName(QStringLiteral("pnlL"));
    pnlL->setFixedWidth(MarginWidth);
    Re = new QTextEdit(pnlTxt);
    Re->setObjectName(QStringLiteral("Re"));
    // Pasted text comes in without foreign formatting.
    Re->setAcceptRichText(false);
    // Without wrapping, one text block is one visible line, which the line and column arithmetic
    // relies on.
    Re->setLineWrapMode(QTextEdit::NoWrap);
    // Typing replaces the blanks of the padded page instead of pushing the rest of the line to the
    // right.
    Re->setOverwriteMode(true);
    Re->setContextMenuPolicy(Qt::CustomContextMenu);
    Re->installEventFilter(this);
    // The guide is a child of the editor and in no layout, so it lies over the text; eventFilter
    // has to adjust its height when the editor is resized.
    pnlGuide = Filled(Re, Qt::black);
    pnlGuide->setObjectName(QStringLiteral("pnlGuide"));
    pnlGuide->hide();

    pnlR = new QFrame(pnlTxt);
    pnlR->setObjectName(QStringLiteral("pnlR"));
    pnlR->setFixedWidth(LegendMarginWidth);
    auto *right = new QVBoxLayout(pnlR);
    right->setContentsMargins(4, 0, 0, 0);
    pnlCC = new QFrame(pnlR);
    pnlCC->setObjectName(QStringLiteral("pnlCC"));
    auto *grid = new QGridLayout(pnlCC);
    grid->setContentsMargins(0, 0, 0, 0);
    mnuColours = new QMenu(Re);
    mnuColours->setObjectName(QStringLiteral("mnuColours"));
    mnuViewColours = mnuColours->addAction(QStringLiteral("View Color codes"));
    mnuViewColours->setObjectName(QStringLiteral("mnuViewColours"));
    mnuViewColours->setCheckable(true);
    // Checked before the signal is connected, so ShowColourCodes does not run while the panel is
    // still being built.
    mnuViewColours->setChecked(true);
    connect(mnuViewColours, &QAction::toggled, this, Guarded([this](bool on) { ShowColourCodes(on); }));
    for (size_t i = 0; i < Legends.size(); ++i) {
        const Legend &l = Legends[i];
        QFrame *square = Filled(pnlCC, TextPage::ColourOf(l.attribute));
        square->setObjectName(QString::fromLatin1(l.panel));
        square->setFixedSize(12, 12);
        square->setFrameShape(QFrame::Box);
        square->installEventFilter(this);
        auto *label = new QLabel(QString::fromLatin1(l.label), pnlCC);
        // Drops the "pnl" prefix to derive the sibling names: pnlEnh gives lblEnh here and mnuEnh
        // for the menu item.
        label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(l.panel).mid(3));
        label->installEventFilter(this);
        grid->addWidget(square, int(i), 0);
        grid->addWidget(label, int(i), 1);
        ColourSquares << square;
        ColourLabels << label;
        QAction *item = mnuColours->addAction(QString::fromLatin1(l.item));
        item->setObjectName(QStringLiteral("mnu") + QString::fromLatin1(l.panel).mid(3));
        const TextPage::Attribute a = l.attribute;
        connect(item, &QAction::triggered, this, Guarded([this, a] { SetAttribute(a); }));
        ColourItems << item;
    }
    right->addWidget(pnlCC);
    right->addStretch();
    body->addWidget(pnlL);
    body->addWidget(Re, 1);
    body->addWidget(pnlR);
    layout->addLayout(body, 1);

    // The requested position is relative to the viewport, not to the editor's frame, so it is
    // mapped from there.
    connect(Re, &QTextEdit::customContextMenuRequested, this,
            Guarded([this](const QPoint &at) { mnuColours->popup(Re->viewport()->mapToGlobal(at)); }));
    connect(Re, &QTextEdit::cursorPositionChanged, this, Guarded([this] {
                const QTextCursor c = Re->textCursor();
                pnlStatus1->setText(QString::asprintf("Line: %3d   Col: %3d", c.blockNumber() + 1, c.positionInBlock() + 1));
            }));
    connect(actTextSettings, &QAction::triggered, this, Guarded([this] { TextModeSettings(); }));
    connect(actDrawHLine, &QAction::triggered, this, Guarded([this] { DrawHorizontalLine(); }));
    connect(actDrawVLine, &QAction::triggered, this, Guarded([this] { DrawVerticalLine(); }));
}

// Resets the editor to an empty text and the line settings to their defaults. It must run before a
// page is added, because AddBlankPage builds its lines from the BlankLine set here.
void TPrintDocFrm::InitTextEditor()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // If the named font is not installed, the hint asks for another fixed-pitch one; columns line
    // up only in such a font.
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    Re->setFont(font);
    Re->document()->setDefaultFont(font);
    Re->clear();
    BlankLine = TextPage::BlankLine();
    LineMode = false;
    SingleLine = true;
    HLineWidth = 20;
    VLineHeight = 10;
    ShowBoxRow();
}

// Replaces the whole text by one blank page with the caret at its start. LastCaret is set to
// match, so the first key does not look like a caret jump.
void TPrintDocFrm::AddFirstPage()
{
    Re->clear();
    AddBlankPage();
    Re->moveCursor(QTextCursor::Start);
    LastCaret = 0;
}

// Appends PageLines blank lines at the end of the text through a cursor of its own.
void TPrintDocFrm::AddBlankPage()
{
    QString line;
    for (char b : BlankLine)
        line += TextPage::GlyphOf(uchar(b));
    QString page;
    // A first page starts without a line break, since the empty document already has one block. A
    // later page needs a leading break, or its first line would be joined to the last line of the
    // page before.
    const bool empty = Re->document()->isEmpty();
    for (int i = 0; i < TextPage::PageLines; ++i)
        page += (i > 0 || !empty ? QStringLiteral("\n") : QString()) + line;
    QTextCursor c(Re->document());
    c.movePosition(QTextCursor::End);
    // The default format keeps the new page from inheriting the colour of the text before it.
    c.insertText(page, QTextCharFormat());
}

void TPrintDocFrm::SaveTextModeFile()
{
    TextPage page = TextPage::FromDocument(*Re->document(), TextPage::Mapping::Glyphs);
    page.DropTrailingBlankLines();
    // Both results are worked out before either is stored. PrinterFile can raise, and the format
    // must then keep its old pair instead of a new layout beside an old printer text.
    const QString source = page.ToRtf();
    // Latin-1 maps each byte to the character with the same number, so byte 0xC4 becomes U+00C4
    // and the printer bytes survive being held in a string.
    const QString printer = QString::fromLatin1(page.PrinterFile());
    m_format.LayoutText = source;
    m_format.PrinterText = printer;
}

// Fills the caret's line with blanks up to LineWidth; a line five characters short gets five at
// its end. Longer lines are left as they are, not cut.
void TPrintDocFrm::RepadLine()
{
    QTextCursor c = Re->textCursor();
    const QTextBlock block = c.block();
    // A block's length includes its line separator, hence the minus one.
    const int length = block.length() - 1;
    if (length >= TextPage::LineWidth)
        return;
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    end.insertText(QString(TextPage::LineWidth - length, u' '));
}

// The text names the insert state, the reverse of the editor's overwrite flag: overwriting shows
// "Insert: OFF".
void TPrintDocFrm::ShowLineModeStatus()
{
    QString text = LineMode ? QStringLiteral("LineMode: ON   ")
                                  + (SingleLine ? QStringLiteral("SingleLine   ") : QStringLiteral("DoubleLine   "))
                            : QStringLiteral("LineMode: OFF   ");
    text += Re->overwriteMode() ? QStringLiteral("Insert: OFF") : QStringLiteral("Insert: ON");
    pnlStatus3->setText(text);
    ShowBoxRow();
}

void TPrintDocFrm::ShowBoxRow()
{
    pnlSL->setVisible(SingleLine);
    pnlDL->setVisible(!SingleLine);
}

QChar TPrintDocFrm::Piece(uchar single, uchar doubled) const
{
    return Cp437::ToUnicode(SingleLine ? single : doubled);
}

// Puts the glyph over the character at the position and leaves the editor's caret just behind it;
// the drawing steps count on that advance. The position is clamped to the text.
void TPrintDocFrm::ReplaceAt(int position, QChar glyph)
{
    QTextCursor c(Re->document());
    c.setPosition(qBound(0, position, Re->document()->characterCount() - 1));
    QTextCharFormat format = c.charFormat();
    // At the end of a line there is nothing to replace, and selecting to the right would take the
    // line break and join two lines. The glyph is then inserted and the line grows by one.
    if (!c.atBlockEnd()) {
        c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        // With the character selected, the cursor reports that character's own format, so the
        // glyph keeps the colour of what it replaces.
        format = c.charFormat();
    }
    c.insertText(glyph, format);
    Re->setTextCursor(c);
}

// With 5000 characters in the text, position 4488 leaves 512 and adds a page; position 4487 leaves
// 513 and does not.
void TPrintDocFrm::GrowNear(int position)
{
    if (Re->document()->characterCount() - position <= GrowDistance)
        AddBlankPage();
}

// Draws HLineWidth pieces to the right from the caret. When the line ends sooner, ReplaceAt
// lengthens it, so the drawing does not run on into the next line.
void TPrintDocFrm::DrawHorizontalLine()
{
    Re->setFocus();
    const QChar glyph = Piece(0xC4, 0xCD);
    const int from = Re->textCursor().position();
    for (int i = 0; i < HLineWidth; ++i)
        ReplaceAt(from + i, glyph);
}

// Draws down from the caret in its column, starting with the caret's own line.
void TPrintDocFrm::DrawVerticalLine()
{
    Re->setFocus();
    const QChar glyph = Piece(0xB3, 0xBA);
    QTextCursor c = Re->textCursor();
    const int column = c.positionInBlock();
    ReplaceAt(c.position(), glyph);
    QTextBlock block = Re->textCursor().block();
    for (int i = 0; i < VLineHeight; ++i) {
        // On the last line there is no next block, so the position passed is the end of the text.
        // That always adds a page, and the step down then finds a line.
        GrowNear(block.next().isValid() ? block.next().position() : block.position() + block.length());
        block = block.next();
        if (!block.isValid())
            break;
        // A line shorter than the column gets the piece at its end.
        ReplaceAt(block.position() + qMin(column, block.length() - 1), glyph);
    }
    // Steps back from behind the last piece onto it, so the caret stays in the drawn column.
    QTextCursor back = Re->textCursor();
    back.movePosition(QTextCursor::Left);
    Re->setTextCursor(back);
}

// The four steps draw for the arrow just pressed, choosing the piece and place from LastArrow, the
// one before. After a right, left or down step the caret stands in the column where drawing goes
// on; after an up step it is one column to the right of the line, so steps following Up use the
// position before the caret.
bool TPrintDocFrm::DrawRightStep()
{
    const int at = Re->textCursor().position();
    // A reversal draws nothing. False lets the editor move the caret itself; after a drawn piece
    // ReplaceAt has already moved it right, and the key must be swallowed or it would move twice.
    if (LastArrow == Qt::Key_Left)
        return false;
    if (LastArrow == Qt::Key_Up)
        ReplaceAt(at - 1, Piece(0xDA, 0xC9));
    else if (LastArrow == Qt::Key_Down)
        ReplaceAt(at, Piece(0xC0, 0xC8));
    else
        ReplaceAt(at, Piece(0xC4, 0xCD));
    return true;
}

// After Down or Up the turning piece is drawn where the vertical line stopped. ReplaceAt ends one
// column to the right of the piece, and the editor's own handling of the key then moves the caret
// back onto it.
void TPrintDocFrm::DrawLeftStep()
{
    const int at = Re->textCursor().position();
    if (LastArrow == Qt::Key_Down)
        ReplaceAt(at, Piece(0xD9, 0xBC));
    else if (LastArrow == Qt::Key_Up)
        ReplaceAt(at - 1, Piece(0xBF, 0xBB));
    else if (LastArrow != Qt::Key_Right)
        ReplaceAt(at - 1, Piece(0xC4, 0xCD));
}

// The caret is left behind the drawn piece and the editor then moves it up a line. That is why a
// continued upward line draws at the position before the caret.
void TPrintDocFrm::DrawUpStep()
{
    const int at = Re->textCursor().position();
    if (LastArrow == Qt::Key_Left)
        ReplaceAt(at, Piece(0xC0, 0xC8));
    else if (LastArrow == Qt::Key_Right)
        ReplaceAt(at, Piece(0xD9, 0xBC));
    else if (LastArrow != Qt::Key_Down)
        ReplaceAt(at - 1, Piece(0xB3, 0xBA));
}

void TPrintDocFrm::DrawDownStep()
{
    const int at = Re->textCursor().position();
    // Done before drawing, so the editor has a line below to move the caret to.
    GrowNear(at);
    if (LastArrow == Qt::Key_Right)
        ReplaceAt(at, Piece(0xBF, 0xBB));
    else if (LastArrow == Qt::Key_Left)
        ReplaceAt(at, Piece(0xDA, 0xC9));
    else if (LastArrow != Qt::Key_Up)
        ReplaceAt(at, Piece(0xB3, 0xBA));
    // Takes back the advance made by ReplaceAt, so the line goes straight down. After Up nothing
    // was drawn and the caret is one column right of the line, so it moves one to the left.
    QTextCursor c = Re->textCursor();
    c.setPosition(qMax(0, at - (LastArrow == Qt::Key_Up ? 1 : 0)));
    Re->setTextCursor(c);
}

// Runs before the editor handles the key. LastCaret keeps the caret as it was before that
// handling: an ordinary character then moves it by 1, and a larger difference at the next key
// means the caret has jumped and its line may need padding.
bool TPrintDocFrm::TextKeyPress(QKeyEvent *key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    const auto caret = [this] { return Re->textCursor().position(); };
    // Selecting, deleting and clipboard keys go to the editor without any padding.
    if ((mods & Qt::ShiftModifier) || k == Qt::Key_Delete || k == Qt::Key_Backspace || k == Qt::Key_End
        || (ctrl && (k == Qt::Key_V || k == Qt::Key_C))) {
        LastCaret = caret();
        return false;
    }
    // Select All is swallowed, so it has no effect in this editor.
    if (ctrl && k == Qt::Key_A) {
        LastCaret = caret();
        return true;
    }
    if (qAbs(caret() - LastCaret) > 1)
        RepadLine();

    bool swallowed = false;
    if (alt && k == Qt::Key_V) {
        DrawVerticalLine();
        swallowed = true;
    } else if (alt && k == Qt::Key_H) {
        DrawHorizontalLine();
        swallowed = true;
    } else if (alt && (k == Qt::Key_S || k == Qt::Key_B)) {
        // Either key switches line mode on or off and also sets the line kind: S single, B double.
        LineMode = !LineMode;
        SingleLine = k == Qt::Key_S;
        swallowed = true;
    } else if (k == Qt::Key_Insert && !mods) {
        Re->setOverwriteMode(!Re->overwriteMode());
        swallowed = true;
    } else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        QTextCursor c = Re->textCursor();
        if (!c.atEnd()) {
            Re->setUpdatesEnabled(false);
            // The blanks go in before the text to the right of the caret. The line break the
            // editor then adds leaves the old line filled and carries that text to the new line.
            const int rest = c.block().length() - 1 - c.positionInBlock();
            c.insertText(QString(rest + 1, u' '));
            Re->setTextCursor(c);
            Re->setUpdatesEnabled(true);
        }
        // A line break counts as two characters, as CR LF, so that the next key pads the new line.
        LastCaret = caret() - 1;
        return false;
    } else if (LineMode && (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down)) {
        if (k == Qt::Key_Right)
            swallowed = DrawRightStep();
        else if (k == Qt::Key_Left)
            DrawLeftStep();
        else if (k == Qt::Key_Up)
            DrawUpStep();
        else
            DrawDownStep();
        // Set only after the step, which still needs the previous arrow.
        LastArrow = k;
    }
    LastCaret = caret();
    return swallowed;
}

// Without a selection nothing changes. Merging keeps the format properties that the attribute does
// not set.
void TPrintDocFrm::SetAttribute(TextPage::Attribute attribute)
{
    QTextCursor c = Re->textCursor();
    if (!c.hasSelection())
        return;
    c.mergeCharFormat(TextPage::FormatOf(attribute));
}

void TPrintDocFrm::ShowColourCodes(bool on)
{
    pnlCC->setVisible(on);
    // Without the legend the right strip shrinks to the width of the left one, giving the editor
    // the space.
    pnlR->setFixedWidth(on ? LegendMarginWidth : pnlL->width());
}

// The dialog works on a local copy, so cancelling leaves the fields untouched. The initialiser
// order must match the members of TextLineSettings.
void TPrintDocFrm::TextModeSettings()
{
    TextLineSettings settings{LineMode, SingleLine, HLineWidth, VLineHeight};
    TTextPrintSettings dialog(settings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LineMode = settings.LineMode;
    SingleLine = settings.SingleLine;
    HLineWidth = settings.HLineWidth;
    VLineHeight = settings.VLineHeight;
    ShowBoxRow();
}

void TPrintDocFrm::PlaceColumnGuide(int x)
{
    // The strip starts further left than the editor, so the position is converted through global
    // coordinates. With the left margin of 10 pixels, 110 on the strip is 100 in the editor. A
    // press outside the editor leaves the guide where it was.
    const int over = Re->mapFromGlobal(pnlMark->mapToGlobal(QPoint(x, 0))).x();
    if (over < 0 || over >= Re->width())
        return;
    pnlGuide->setGeometry(over, 0, 1, Re->height());
    pnlGuide->show();
    pnlGuide->raise();
    // The tick is 3 pixels wide; one pixel less centres it on the position pressed.
    pnlTick->move(x - 1, 0);
    pnlTick->show();
}

// Serves the editor, the mark strip and the legend. Only a key that TextKeyPress swallows is
// stopped here; other events go on to the base class and then to their widget. The status is
// refreshed on key release, when the editor has already dealt with the press.
bool TPrintDocFrm::eventFilter(QObject *watched, QEvent *event)
{
    bool swallowed = false;
    RunGuarded([&] {
        if (watched == Re) {
            if (event->type() == QEvent::KeyPress)
                swallowed = TextKeyPress(static_cast<QKeyEvent *>(event));
            else if (event->type() == QEvent::KeyRelease)
                ShowLineModeStatus();
            else if (event->type() == QEvent::Resize && pnlGuide->isVisible())
                pnlGuide->resize(1, Re->height());
        } else if (watched == pnlMark && event->type() == QEvent::MouseButtonPress) {
            PlaceColumnGuide(static_cast<QMouseEvent *>(event)->position().toPoint().x());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            for (qsizetype i = 0; i < ColourSquares.size(); ++i)
                if (watched == ColourSquares[i] || watched == ColourLabels[i])
                    SetAttribute(Legends[size_t(i)].attribute);
        }
    });
    return swallowed || QMainWindow::eventFilter(watched, event);
}

#pragma once
// The pieces the units of TKorvexGrid share: the modes of entry, a flag held for a scope, number reading, the keys
// that leave a cell editor, the width check of a cell text, and the delegate that draws the cells and opens their
// editors (its bodies are in UKorvexGridDraw.cpp).
#include "entry/UKorvexGrid.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace KorvexGridInternal {

inline const QString FromList = QStringLiteral("FROM LIST");
inline const QString ToBeEntered = QStringLiteral("TO BE ENTERED");

// Restores a flag when the scope ends.
struct FlagScope
{
    bool &flag;
    bool saved;
    FlagScope(bool &f, bool value) : flag(f), saved(f) { flag = value; }
    ~FlagScope() { flag = saved; }
};

inline bool ReadNumber(const QString &text, double &value)
{
    bool ok = false;
    value = StripSeparators(text).trimmed().toDouble(&ok);
    return ok;
}

// Keys that leave an open cell editor and move the current cell.
inline bool IsEditorNavigation(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// A numeric cell that reads as zero ("0", "0.00") counts as empty in a column that may not be empty.
inline bool IsZeroNumber(const QString &text)
{
    double v = 1;
    return ReadNumber(text, v) && v == 0;
}

// Whether a cell text fits a column of that type, width and decimals.
inline bool TextFits(QChar type, const QString &text, int width, int decimals)
{
    if (width <= 0 || type == u'D')
        return true; // a column without a width takes any length
    if (type != u'N')
        return text.size() <= width;
    const QString digits = TEVAL::KeepNumericChars(StripSeparators(text)).trimmed();
    const int length = int(digits.size());
    const int point = int(digits.indexOf(u'.')) + 1;
    if (decimals > 0) {
        const int p = point > 0 ? point : length + 1;
        return p - 1 <= width && length - p <= decimals;
    }
    return length <= width && point == 0;
}

class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(TKorvexGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QPointer<QWidget> editor;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;
    void destroyEditor(QWidget *w, const QModelIndex &index) const override;
    void setEditorData(QWidget *w, const QModelIndex &index) const override;
    void setModelData(QWidget *w, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TKorvexGrid *m_grid;
};

} // namespace KorvexGridInternal

#pragma once
// TPGDate: a one-line edit that keeps typing to one value kind: free text ("C"), a number of a width and
// decimals ("N"), or a date typed over a fixed "  /  /    " mask ("D"). The data-entry grids use it as their cell
// editor. The routines on value texts it goes with are in uGeneralFunctions.h, the auto-fill list in TAutoFill.h.
#include "foundation/TAutoFill.h"
#include "foundation/uGeneralFunctions.h"

#include <QChar>
#include <QLineEdit>
#include <QList>
#include <QString>

enum class TDateFormat { dfMMDDYYYY, dfDDMMYYYY };

class TPGDate : public QLineEdit
{
    Q_OBJECT
public:
    explicit TPGDate(QWidget *parent = nullptr);

    QString Expression;           // kept for the owner
    bool CanBeEmpty = true;
    TDateFormat DateFormat = TDateFormat::dfDDMMYYYY;

    QChar DataType() const { return m_dataType; }
    int DWidth() const { return m_width; }
    int Decimal() const { return m_decimal; }
    bool LZero() const { return m_lZero; }
    bool RZero() const { return m_rZero; }
    QChar Separator() const { return m_separator; }

    void SetDataType(QChar c);
    void SetDWidth(int w);
    void SetDecimal(int d);
    // index 1: LZero (numbers only), index 2: RZero (numbers with decimals only).
    void SetByIndex(int index, bool value);
    void SetSeparator(QChar c);

    // Whether the text is a calendar date in the control's order; shows "Invalid Date" when it is not.
    bool ValidateDate(const QString &text);
    // The same test without a message.
    bool IsDate(const QString &text) const;

    // The date mask without digits: "  /  /    " for the default separator.
    QString EmptyMask() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class KeyResult { Pass, Consumed, Dropped };
    KeyResult KeyPress(QChar key);
    KeyResult NumberKey(QChar key);
    KeyResult DateKey(QChar key);
    void FormatNumber();

    QChar m_dataType = u'C';
    int m_width = 10;
    int m_decimal = 0;
    bool m_lZero = false;
    bool m_rZero = false;
    QChar m_separator = u'/';
};

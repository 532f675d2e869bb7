/*
 * Supplies the steps from which a control builds its DoEnter and DoExit. TakeEnterText stores the
 * text that leaving is later compared with. BeginExit and EndExit enclose the control's own checks
 * and share the message count through countBefore, which tells EndExit whether this exit raised
 * the cycle's first message.
 */
#include "entry/FieldEdit.h"

#include "foundation/uDebugForm.h"
#include "platform/TQuery.h"

TFieldEditState::~TFieldEditState()
{
    if (LookupQuery && LookupQuery->Active())
        LookupQuery->Close();
}

void TFieldEditState::SetDWidth(int width)
{
    if (width == 0 || width == m_width)
        return;
    m_width = width;
    if (width < m_decimal)
        m_decimal = width - 1;
    UpdateMaxLength();
}

void TFieldEditState::SetDecimal(int decimals)
{
    if (decimals >= 0) {
        // At width 10, 12 decimals become 9; a negative argument keeps the present decimals.
        m_decimal = decimals >= m_width ? m_width - 1 : decimals;
        if (!IsType(u'N'))
            m_decimal = 0;
    }
    UpdateMaxLength();
}

void TFieldEditState::UpdateMaxLength()
{
    m_maxLength = IsType(u'C') ? m_width : 0;
}

void TFieldEditState::BeginEnter()
{
    RegisterActiveField();
    if (OnFieldEnter)
        OnFieldEnter(ControlName());
    ShowPopupItems(PopupMenu, false, false);
}

void TFieldEditState::TakeEnterText(const QString &text)
{
    EnterText = text;
    MessageCount = 0;
    FireEvent(QStringLiteral("onenter"));
}

void TFieldEditState::OfferCalculate(const std::function<void()> &recalculate)
{
    Trace(QStringLiteral("#savelevel#"));
    ShowPopupItems(PopupMenu, true, false);
    BindPopupItem(PopupMenu, 0, FieldWidget(), recalculate);
}

bool TFieldEditState::OpenLookupFor(bool fieldEmpty)
{
    // A suggestive field that already holds text keeps it, so its query is neither bound nor
    // opened.
    if (!LookupQuery || !(fieldEmpty || !Suggestive))
        return false;
    if (OnBindQuery)
        OnBindQuery(LookupQuery, ControlName(), 1);
    if (!LookupQuery->Active())
        LookupQuery->Open();
    return true;
}

bool TFieldEditState::BeginExit(int &countBefore)
{
    if (ActiveControlOnTree())
        return false;
    // Cleared so that the next focus-in can count as an enter again.
    FocusReturned = false;
    if (FieldText() != EnterText)
        MessageCount = 0;
    countBefore = MessageCount;
    return true;
}

void TFieldEditState::EndExit(int countBefore)
{
    if (HoldAfterMessage(countBefore))
        return;
    CompleteExit(FieldWidget(), FieldText() != EnterText);
}

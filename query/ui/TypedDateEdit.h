#pragma once
// Typing into a date picker: the typed text is read as a whole when it is complete, "15/06/1999", "1/6/1999",
// "15-06-1999" or "15061999", and not section by section against the date shown (where 31 over a February date
// would become another day). Typing starts at the section the cursor stands in: a click into the year and "2004"
// changes the year. A text that is no date is refused when the picker is left, Enter or Tab is pressed, or the
// owner takes its dates: "Invalid date: " + the text is shown, and the picker keeps the text and the focus.
class QDateEdit;
class QWidget;

// Call it after the owner installed its own event filters on the picker: the typed text must be taken before the
// owner sees the picker left.
void MakeDateTypeable(QDateEdit *date);

// Takes the text being typed into the picker: true when none is being typed or it read as a date (now the picker's
// date); false, after the refusal, when it is no date.
bool TakeTypedDate(QDateEdit *date);
// The same for every typeable picker under the widget; false at the first one refused.
bool TakeTypedDates(QWidget *parent);

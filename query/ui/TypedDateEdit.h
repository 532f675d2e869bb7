#pragma once
// Typing into a date picker as a date is read: "15/06/1999", "1/6/1999" or "15061999" from the day's place. The
// first digit after the picker takes the focus replaces the section it stands in, and a separator typed right
// after a section the picker completed and left by itself is not taken as a second move.
class QDateEdit;

void MakeDateTypeable(QDateEdit *date);

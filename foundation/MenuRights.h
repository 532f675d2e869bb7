#pragma once
// The two permission strings of a KORVEXFUNCTIONS row, one character per user position (1 to 255):
// UserPermissions "T" grants the node to the position, DisableParent "T" locks it there because a menu ancestor or
// the department withholds it. Characters compare upper-cased; a blank, any other character or a position beyond
// the text reads as "F". The designer's definition save, the Access Control and the runtime's menu all read the
// strings through these routines.
#include <QString>

// The positions a string holds; strings created by the designer have this length.
inline constexpr int PermissionPositions = 255;

// Whether character p (from 1) of the string is "T".
bool RightAt(const QString &text, int p);
// Position p (from 1) is offered the node: granted and not locked.
bool Granted(const QString &permissions, const QString &disableParent, int p);
// Sets character p (from 1) to "T" or "F", padding a shorter text with "F".
void SetRightAt(QString &text, int p, bool on);
// A stored string made ready for use: every blank becomes fill, then fill is appended until the text is 256
// characters long (a longer text is left as it is).
QString NormalizeRightsString(const QString &text, QChar fill = u'F');

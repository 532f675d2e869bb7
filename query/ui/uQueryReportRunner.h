#pragma once
// The "report" and "post" options: an IView run through its parameter form alone, without a result window.
// RunReport writes the IView as print markup and previews, prints or saves it at every output button the user
// presses; RunBulkPost posts the rows of the IView's first result SQL as documents of a BULKPOSTDEF definition's
// type. Both return when the user closes the form; the option dispatcher calls them with the option's name.
#include <QString>

// "Error While Creating Report Component" when no report engine could be made.
void RunReport(const QString &name);
// The definition and the IView share the name; a definition without a valid target type raises before the form.
void RunBulkPost(const QString &name);

// The entry window's sub-forms and group maps.
#include "entry/uGenInputForm.h"

// Until built they do nothing or answer success.
void TFRMGenInputForm::ApplyShowSubForm() {}
bool TFRMGenInputForm::ValidateGroupMaps() { return true; }
void TFRMGenInputForm::LoadMatchDefinitions() {}
void TFRMGenInputForm::RefreshMatchData() {}
void TFRMGenInputForm::ShowMatchForm() {}

// Moving between documents of the entry window and removing them.
#include "entry/uGenInputForm.h"

// Until built they do nothing or answer success.
void TFRMGenInputForm::NewDocument() {}
void TFRMGenInputForm::LoadDocument() {}
void TFRMGenInputForm::NextRecord() {}
void TFRMGenInputForm::PriorRecord() {}
void TFRMGenInputForm::GoNext() { NextRecord(); }
void TFRMGenInputForm::GoPrior() { PriorRecord(); }
void TFRMGenInputForm::OpenBrowseQuery() {}
void TFRMGenInputForm::SearchDocument() {}
void TFRMGenInputForm::CopyFromDocument() {}
void TFRMGenInputForm::DeleteDocument() {}
void TFRMGenInputForm::CancelDocument() {}
bool TFRMGenInputForm::DeleteStoredDocument() { return true; }
bool TFRMGenInputForm::CancelStoredDocument() { return true; }

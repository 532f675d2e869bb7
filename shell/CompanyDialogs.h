#pragma once
// Registers the company dialogs with the option dispatcher: ShowCompanyEditor ("create" or "edit"),
// ShowCompanySelect and ShowDeleteCompany.
void RegisterCompanyOptionHandlers();

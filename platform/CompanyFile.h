#pragma once
// Company (project) databases are files named after the company in the data folder, with this extension.
inline constexpr const char *CompanyFileExtension = ".mdb";

// The project data source, whose DBQ names the database file the programs connect to.
inline constexpr const char *DataSourceKey = "SOFTWARE\\ODBC\\ODBC.INI\\RUDAZOVOVADIZIR";
inline constexpr const char *DataSourceFileValue = "DBQ";

#pragma once
// Company (project) databases are files named after the company in the data folder, with this extension.
inline constexpr const char *CompanyFileExtension = ".mdb";

#pragma once
// The version that the three programs report and that a company's required version is compared with.
inline constexpr const char *KorvexVersion = "5.8";

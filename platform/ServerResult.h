#pragma once
// Holds a result of the PostgreSQL client library until its scope ends.
#include <libpq-fe.h>

struct ServerResult
{
    PGresult *r = nullptr;
    ServerResult() = default;
    explicit ServerResult(PGresult *result) : r(result) {}
    ~ServerResult() { PQclear(r); }
    ServerResult(const ServerResult &) = delete;
    ServerResult &operator=(const ServerResult &) = delete;
};

#pragma once
// The two engines a suite runs one test list on: a company file, and a database on the PostgreSQL server of the
// test run. Instantiate with ::testing::Values(Engine::File, Engine::Server) and EngineName.
#include <gtest/gtest.h>

#include <string>

enum class Engine { File, Server };

inline std::string EngineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::File ? "SQLiteFile" : "PostgreSQLServer";
}

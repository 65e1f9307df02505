#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "store/Database.h"

namespace {

// The run through nginx names its cluster in MARLOWEN_TEST_BALANCER: ctest hands a test one
// environment entry whole, but splits a list of them.
const char* SocketDir() {
    for (const char* name : {"MARLOWEN_TEST_PGHOST", "MARLOWEN_TEST_BALANCER"}) {
        const char* host = std::getenv(name);
        if (host != nullptr && *host != '\0') return host;
    }
    return nullptr;
}

std::string Url(const std::string& database) {
    return "postgresql:///" + database + "?host=" + SocketDir() + "&user=marlowen";
}

// The running test's name in the letters a database name may take unquoted, kept short enough
// that the process id and a count still fit PostgreSQL's 63 bytes.
std::string NameForTest() {
    static std::atomic<int> count{0};
    std::string test = "t";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        test += std::string("_") + info->test_suite_name() + "_" + info->name();
    }
    for (auto& c : test) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    }
    if (test.size() > 40) test.resize(40);
    return test + "_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
}

}  // namespace

bool TestDatabase::OnPostgres() {
    return SocketDir() != nullptr;
}

TestDatabase::TestDatabase(const std::filesystem::path& dir, const std::string& file) {
    if (!OnPostgres()) {
        target_ = (dir / file).string();
        return;
    }
    name_ = NameForTest();
    target_ = Url(name_);
    // The name is made of [a-z0-9_] above; a database name cannot be a bound value.
    Database admin(Url("postgres"));
    admin.Execute(("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str());
    admin.Execute(("CREATE DATABASE " + name_).c_str());
}

TestDatabase::~TestDatabase() {
    if (name_.empty()) return;
    try {
        Database admin(Url("postgres"));
        admin.Execute(("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "could not drop test database " << name_ << ": " << e.what();
    }
}

namespace {

// Through psql, outside the server's own engine, which runs commands in a pipeline where
// ALTER DATABASE does not go.
void Admin(const std::string& sql) {
    const std::string command = std::string("psql -X -q -h '") + SocketDir() +
                                "' -U marlowen -d postgres -c \"" + sql + "\" >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("psql failed: " + sql);
}

}  // namespace

void TestDatabase::TakeDown() {
    if (name_.empty()) {
        std::filesystem::rename(target_, target_ + ".away");
        return;
    }
    Admin("ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS false");
    Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ + "'");
}

void TestDatabase::BringBack() {
    if (name_.empty()) {
        std::filesystem::rename(target_ + ".away", target_);
        return;
    }
    Admin("ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS true");
}

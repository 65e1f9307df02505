/*
 * Runs every sh block of the README as a shell script against a live test server. A block fails if
 * it exits non-zero, prints nothing, or ends in a JSON reply whose ResultCode is not 1. The blocks
 * are read in file order, the documented address is swapped for the test server's, and they run
 * one after another in the same directory, so their order matters.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestServer.h"

namespace {

// The sh blocks of the README, in order.
std::vector<std::string> Examples() {
    std::ifstream in(MARLOWEN_SERVER_README);
    std::vector<std::string> blocks;
    std::string line;
    std::string block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == "```sh") {
            inside = true;
            block.clear();
        } else if (inside && line == "```") {
            inside = false;
            blocks.push_back(block);
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again and the loop ends.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(ReadmeExamplesTest, EveryExampleRunsAgainstTheServer) {
    TestServer server;
    const auto examples = Examples();
    // With no blocks found the loop below would pass without testing anything, for instance when
    // the README cannot be opened.
    ASSERT_GE(examples.size(), 15u);
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const auto script = server.Dir() / ("example" + std::to_string(i) + ".sh");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the shell reads it.
        std::ofstream(script) << Replace(examples[i], "http://127.0.0.1:8080", server.Url());

        std::string output;
        // In the server's own directory, where an example may keep what a later one reads (the
        // device credential).
        FILE* pipe =
            popen(("cd '" + server.Dir().string() + "' && /bin/sh -e " + script.string() + " 2>&1")
                      .c_str(),
                  "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (const auto n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << examples[i] << "\nexited with " << status << ": " << output;
        ASSERT_FALSE(output.empty()) << examples[i];

        auto lastLine = output.substr(0, output.find_last_not_of('\n') + 1);
        // When no newline is left, rfind gives npos and npos + 1 wraps to 0, which keeps the whole
        // text as the last line.
        lastLine = lastLine.substr(lastLine.rfind('\n') + 1);
        if (lastLine.front() == '{') {
            const auto reply = nlohmann::json::parse(lastLine, nullptr, false);
            EXPECT_EQ(reply.value("ResultCode", 0), 1) << examples[i] << "\n" << output;
        }
    }
}

}  // namespace

// Running a data file through corvane-runner and reading back its debug
// console, for the tests of bytecode games: the run's status and standard
// error, and the lines the game's code wrote (show_debug_message).
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

struct RunnerLog {
    ProgramOutcome outcome;       // status and standard error
    std::vector<std::string> log; // the debug console's lines
};

// Runs the file; `extra` are the runner's options before "-game", `environment`
// variables set before the program ("NAME=value ").
inline RunnerLog RunRunner(const std::string& path, const std::string& extra,
                           const std::string& environment = "") {
    const std::string log = path + ".log";
    std::remove(log.c_str());
    RunnerLog run;
    run.outcome = RunProgram(environment + std::string(CORVANE_RUNNER_BINARY) + " " + extra +
                                 " -noaudio -debugoutput " + log + " -game " + path,
                             ProgramStream::StderrOnly);
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) run.log.push_back(line);
    return run;
}

// The first of `wanted` that does not appear in the log in this order (other
// lines may come between), or "" when all do.
inline std::string MissingInOrder(const std::vector<std::string>& log,
                                  const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < log.size() && log[at] != w) ++at;
        if (at == log.size()) return w;
        ++at;
    }
    return "";
}

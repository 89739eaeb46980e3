// Runs a program of the build through the shell and collects its exit
// status and output, for the tests of the programs themselves.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ProgramOutcome {
    int status = -1; // the exit status, or -1 when it did not exit
    std::string output;
};

enum class ProgramStream { Both, StdoutOnly, StderrOnly };

// `command` (a program and its arguments, quoted as the shell needs);
// standard error joins the output unless one stream is asked for.
inline ProgramOutcome RunProgram(const std::string& command, ProgramStream stream = ProgramStream::Both) {
    const char* redirect = stream == ProgramStream::StdoutOnly   ? " 2>/dev/null"
                           : stream == ProgramStream::StderrOnly ? " 2>&1 >/dev/null"
                                                                 : " 2>&1";
    ProgramOutcome run;
    FILE* pipe = popen((command + redirect).c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

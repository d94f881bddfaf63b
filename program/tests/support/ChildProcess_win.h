#pragma once

#include <windows.h>

#include <string>

// Starting Windows programs from a test and collecting what they did, with a bound on the wait.

struct ChildResult {
  bool started = false;   // CreateProcessA succeeded
  bool finished = false;  // ended by itself before the deadline (otherwise it was terminated)
  DWORD exitCode = 0;
  std::string output;  // everything it wrote to its standard output
  DWORD elapsedMs = 0;
};

// Runs commandLine, captures its standard output, and waits at most timeoutMs for it to end; a
// child still running then is terminated and reported as not finished.
ChildResult RunChild(const std::string& commandLine, DWORD timeoutMs);

// The folder of the running test program, with a trailing backslash; the programs that tests
// start are built next to it.
std::string TestProgramFolder();

// Writes a string value under HKEY_CURRENT_USER; false on failure.
bool SetUserRegistryString(const std::string& key, const std::string& name,
                           const std::string& value);

// Deletes a key (without subkeys) under HKEY_CURRENT_USER.
void DeleteUserRegistryKey(const std::string& key);

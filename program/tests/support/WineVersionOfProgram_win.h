#pragma once

#include <string>

// Wine's Windows version for one program (under AppDefaults, so that the tests running beside
// this one keep theirs), for the lifetime of the object: the programs of that name started
// meanwhile are told that version.
class WineVersionOfProgram {
 public:
  WineVersionOfProgram(const std::string& program, const std::string& version);
  ~WineVersionOfProgram();
  WineVersionOfProgram(const WineVersionOfProgram&) = delete;
  WineVersionOfProgram& operator=(const WineVersionOfProgram&) = delete;
  bool Applied() const { return applied_; }

 private:
  std::string key_;
  bool applied_ = false;
};

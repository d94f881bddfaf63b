#pragma once

#include <vector>

#include "ThunkPoolSeam_win.h"

// While it lives, records the thunk pool's page allocations and releases (in order), and can
// refuse allocations. One at a time.
class ThunkPageLog {
 public:
  ThunkPageLog();
  ~ThunkPageLog();
  ThunkPageLog(const ThunkPageLog&) = delete;
  ThunkPageLog& operator=(const ThunkPageLog&) = delete;

  std::vector<unsigned char*> Allocated;
  std::vector<unsigned char*> Released;
  bool Refuse = false;

 private:
  static void* Allocate();
  static void Release(void* page);

  ThunkPageHooks previous_;
};

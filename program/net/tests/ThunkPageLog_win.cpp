#include "ThunkPageLog_win.h"

namespace {
ThunkPageLog* activeLog = nullptr;
}

ThunkPageLog::ThunkPageLog() {
  activeLog = this;
  previous_ = SetThunkPageHooks(ThunkPageHooks{&Allocate, &Release});
}

ThunkPageLog::~ThunkPageLog() {
  SetThunkPageHooks(previous_);
  activeLog = nullptr;
}

void* ThunkPageLog::Allocate() {
  if (activeLog->Refuse) return nullptr;
  auto* page = static_cast<unsigned char*>(DefaultThunkPageHooks().Allocate());
  activeLog->Allocated.push_back(page);
  return page;
}

void ThunkPageLog::Release(void* page) {
  activeLog->Released.push_back(static_cast<unsigned char*>(page));
  DefaultThunkPageHooks().Release(page);
}

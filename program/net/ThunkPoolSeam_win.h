#pragma once

// Test seam of the thunk pool: lets a test see (and refuse) the pool's page allocations without
// making the pool's state public. Not for program code.

struct ThunkPageHooks {
  void* (*Allocate)();          // one 4096-byte executable page, or null
  void (*Release)(void* page);  // gives back a page that Allocate gave
};

// Installs hooks and returns the previous ones; the defaults call VirtualAlloc / VirtualFree.
ThunkPageHooks SetThunkPageHooks(const ThunkPageHooks& hooks);

// The hooks that the pool uses when none are installed.
ThunkPageHooks DefaultThunkPageHooks();

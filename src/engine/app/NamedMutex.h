#pragma once
// Named mutexes the game uses to keep processes and threads apart. Failures
// are silent: each failing call's error goes to reportError.

// Creates the mutex without taking it (or opens an existing one) and keeps
// it for the life of the process.
void createMutex(char const * name);
// Waits for the mutex without a time-out; the calling thread then owns it.
// An unknown name returns at once, holding nothing.
void lockMutex(char const * name);
// Releases the calling thread's hold on the mutex.
void releaseMutex(char const * name);
// Looks up the system's text for an error code and drops it.
void reportError(unsigned long code);
